/*
 * Keeps a dBASE file, a buffer for one record and an in-memory index in step. Positioning calls
 * load a record into buffer_, the fields edit it there, and Append or WriteLow store it and then
 * update the tag. recno_ is 0 when there is no current record and the record count plus 1 at the
 * end of the table. With a selected tag the movement follows key order, otherwise record numbers;
 * tagPosition_ remembers the place in the tag only while tagPositionValid_ is set. The index file
 * is written when the index is created, rebuilt or closed, not at each change.
 */
#include "database/table.h"

#include <strings.h>

#include <algorithm>

#include "platform/temporary_file.h"
#include "platform/trace.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/index_file.h"

namespace lumo::db {

namespace {

using xbase::DbfFile;
using xbase::IndexFile;
using xbase::KeyIndex;

DbfFile::LockMode LockFor(const Context& context) {
  return context.AccessMode() == Context::kAccessExclusive ? DbfFile::LockMode::kExclusive
                                                           : DbfFile::LockMode::kShared;
}

// kErrorOpen is kept for a missing file, because OpenIndexedTable creates a table on that code.
// Statuses not named here count as an access failure.
int OpenError(DbfFile::Status status) {
  switch (status) {
    case DbfFile::Status::kNotFound:
      return kErrorOpen;
    case DbfFile::Status::kNotDbase:
      return kErrorFormat;
    case DbfFile::Status::kIoError:
      return kErrorRead;
    default:
      return kErrorAccess;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// path_ is taken from the parameter before the move and buffer_ is sized from file_ after it, so
// the members must be declared in that order. The fields keep a pointer to buffer_; the table must
// therefore stay at its address.
Table::Table(Context& context, std::unique_ptr<DbfFile> file)
    : context_(context),
      path_(file->Path()),
      file_(std::move(file)),
      buffer_(file_->RecordLength(), ' ') {
  fields_.reserve(file_->Fields().size());
  for (const xbase::DbfField& f : file_->Fields()) fields_.emplace_back(&buffer_, f);
}

// After a successful Close file_ is empty and nothing is done twice. An index that cannot be saved
// is only traced, since it can be built again from the table.
Table::~Table() {
  if (file_) {
    if (index_ && !index_->Save(*file_)) Trace("Index of %s not saved.\n", path_.c_str());
    file_->Close();
  }
}

std::unique_ptr<Table> Table::Open(Context& context, const std::string& path) {
  // What writes ended by a crash left beside the table and its index (a
  // pack's copy, a table being created, an index being written) goes first;
  // the temporary files of live writers stay, whatever the access mode.
  TemporaryFile::RemoveStale(path);
  TemporaryFile::RemoveStale(IndexFile::PathFor(path));
  DbfFile::Status status = DbfFile::Status::kOk;
  std::unique_ptr<DbfFile> file = DbfFile::Open(path, LockFor(context), &status);
  if (!file) {
    context.Fail(OpenError(status));
    return nullptr;
  }
  return std::unique_ptr<Table>(new Table(context, std::move(file)));
}

std::unique_ptr<Table> Table::Create(Context& context, const std::string& path,
                                     const std::vector<FieldInfo>& fields) {
  std::optional<xbase::DbfHeader> header =
      xbase::DbfHeader::ForFields(fields, xbase::DbfHeader::kLanguageCp850);
  // An invalid field list is refused before a file is created.
  if (!header) {
    context.Fail(kErrorDefinition);
    return nullptr;
  }
  DbfFile::Status status = DbfFile::Status::kOk;
  std::unique_ptr<DbfFile> file = DbfFile::Create(path, *header, LockFor(context), &status);
  if (!file) {
    context.Fail(kErrorCreate);
    return nullptr;
  }
  return std::unique_ptr<Table>(new Table(context, std::move(file)));
}

// A second call returns kOk. The index is saved while the file is still open, as Save takes the
// size and record count from it. When closing the file fails, file_ and index_ are kept.
int Table::Close() {
  if (!file_) return kOk;
  if (index_ && !index_->Save(*file_)) Trace("Index of %s not saved.\n", path_.c_str());
  if (file_->Close() != DbfFile::Status::kOk) return Fail(kErrorWrite);
  file_.reset();
  index_.reset();
  // It points into the index just destroyed.
  selected_ = nullptr;
  return kOk;
}

// Language drivers not listed count as code page 850, which is also what Create writes into new
// tables.
CodePage Table::TextCodePage() const {
  if (!file_) return CodePage::Cp850;
  switch (file_->LanguageDriver()) {
    case 0x03:  // Windows ANSI
    case 0x57:  // ANSI, code page 1252
    case 0x58:  // Western European ANSI
    case 0x59:  // Spanish ANSI
      return CodePage::Cp1252;
    default:
      return CodePage::Cp850;
  }
}

Field* Table::FindField(std::string_view name) {
  for (Field& f : fields_) {
    if (SameName(f.Name(), name)) return &f;
  }
  return nullptr;
}

// Unlike OpenError, this records the failure in the context itself, and a status not named here
// counts as a write error.
int Table::FileError(DbfFile::Status status) {
  switch (status) {
    case DbfFile::Status::kOk:
      return kOk;
    case DbfFile::Status::kReadOnly:
      return Fail(kErrorReadOnly);
    case DbfFile::Status::kBadRecord:
      return Fail(kErrorRecord);
    case DbfFile::Status::kNoAccess:
      return Fail(kErrorAccess);
    default:
      return Fail(kErrorWrite);
  }
}

// ---- Index ----

std::unique_ptr<Tag> Table::MakeTag(const TagInfo& info) {
  // The tag's name must pass the same check as a field name, and its key must be a field of this
  // table; otherwise the result is nullptr.
  if (!xbase::IsValidFieldName(info.name)) return nullptr;
  for (const xbase::DbfField& f : file_->Fields()) {
    if (SameName(f.name, info.keyField)) return std::make_unique<Tag>(info, f);
  }
  return nullptr;
}

std::optional<std::string> Table::StoredKey(const Tag& tag, std::uint32_t recno) {
  // Reads into a record of its own, so unsaved edits in buffer_ survive. The key is returned as a
  // copy because KeyOf gives a view into this local record.
  std::vector<std::uint8_t> record(file_->RecordLength());
  if (file_->ReadRecord(recno, record.data()) != DbfFile::Status::kOk) return std::nullopt;
  return std::string(tag.KeyOf(record.data()));
}

// The key of every record, record r's at (r - 1) x the key width, read in
// large runs of records; checksum gets the sum of their entry hashes.
bool Table::ReadAllKeys(const Tag& tag, std::vector<std::uint8_t>& keys, std::uint64_t* checksum) {
  constexpr std::size_t kRunBytes = 1u << 20;
  const std::uint32_t count = file_->RecordCount();
  const std::size_t length = file_->RecordLength();
  const std::size_t width = tag.Keys().KeyWidth();
  // Records of 100 bytes are read 10485 at a time; a record longer than a run is still read
  // singly.
  const auto perRun = static_cast<std::uint32_t>(std::max<std::size_t>(1, kRunBytes / length));
  keys.resize(static_cast<std::size_t>(count) * width);
  std::vector<std::uint8_t> run;
  *checksum = 0;
  for (std::uint32_t first = 1; first <= count; first += perRun) {
    // The last run is shorter: with 25000 records and 10485 per run, the third starts at 20971 and
    // takes 4030.
    const std::uint32_t n = std::min(perRun, count - first + 1);
    run.resize(static_cast<std::size_t>(n) * length);
    if (file_->ReadRecords(first, n, run.data()) != DbfFile::Status::kOk) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::string_view key = tag.KeyOf(run.data() + static_cast<std::size_t>(i) * length);
      const std::uint32_t r = first + i;
      std::copy(key.begin(), key.end(),
                keys.begin() + static_cast<std::ptrdiff_t>((r - 1) * width));
      *checksum += KeyIndex::EntryHash(r, key);
    }
  }
  return true;
}

// A unique tag may end up with fewer entries than records. The checksum still covers all records,
// the left-out ones included, just as ReadAllKeys computes it on the next open.
void Table::BuildTag(Tag& tag, const std::vector<std::uint8_t>& keys, std::uint64_t checksum) {
  const std::uint32_t all = file_->RecordCount();
  tag.Keys().Build(keys.data(), all);
  if (tag.Keys().Size() != all) {
    Trace("Unique tag %s of %s: %zu records with a repeated key left out.\n", tag.Name().c_str(),
          path_.c_str(), all - tag.Keys().Size());
  }
  tag.SetChecksum(checksum);
}

bool Table::BuildTag(Tag& tag) {
  std::vector<std::uint8_t> keys;
  std::uint64_t checksum = 0;
  // The tag is not touched until all keys have been read.
  if (!ReadAllKeys(tag, keys, &checksum)) return false;
  BuildTag(tag, keys, checksum);
  return true;
}

bool Table::IndexStorable(const std::string& indexPath) const {
  if (file_->ReadOnly()) return false;
  return IndexFile::Identify(indexPath) != IndexFile::Status::kForeign;
}

Index* Table::CreateIndex(const TagInfo& info) {
  if (!file_) {
    Fail(kErrorClosed);
    return nullptr;
  }
  std::unique_ptr<Tag> tag = MakeTag(info);
  if (!tag) {
    Fail(kErrorDefinition);
    return nullptr;
  }
  if (!BuildTag(*tag)) {
    Fail(kErrorRead);
    return nullptr;
  }
  const std::string path = IndexFile::PathFor(path_);
  // A file of another format under the index's name is never written over:
  // the index then lives in memory only.
  const bool stored = IndexStorable(path);
  if (!stored) Trace("Index of %s kept in memory only.\n", path_.c_str());
  // The selection and the remembered position belong to the old index, which the next assignment
  // destroys. The caller must select a tag again.
  selected_ = nullptr;
  tagPositionValid_ = false;
  index_ = std::make_unique<Index>(path, stored, std::move(tag));
  index_->MarkChanged();
  // A failed write does not fail the call: the index works in memory and stays marked as changed,
  // so closing tries once more.
  if (!index_->Save(*file_)) Trace("Index file %s not written.\n", path.c_str());
  return index_.get();
}

Index* Table::OpenIndex() {
  if (!file_) {
    Fail(kErrorClosed);
    return nullptr;
  }
  const std::string path = IndexFile::PathFor(path_);
  IndexFile::Contents contents;
  // An index holds at most one entry per record.
  if (IndexFile::Read(path, &contents, file_->RecordCount()) != IndexFile::Status::kOurs) {
    Fail(kErrorOpen);
    return nullptr;
  }
  // The definition comes from the index file, so its name and key field are checked against this
  // table.
  std::unique_ptr<Tag> tag = MakeTag(contents.tag);
  if (!tag) {
    Fail(kErrorOpen);  // the stored tag does not fit this table: as if there were none
    return nullptr;
  }
  std::vector<std::uint8_t> keys;
  std::uint64_t checksum = 0;
  if (!ReadAllKeys(*tag, keys, &checksum)) {
    Fail(kErrorRead);
    return nullptr;
  }
  // The stored order is taken when the table's keys still give exactly that
  // order: same size and count, same keys by their checksum.
  const std::uint32_t count = file_->RecordCount();
  // A unique tag may lack records with repeated keys; other tags need an entry for each record.
  // With 100 records, an order of 98 entries fits only a unique tag.
  const bool fits = contents.order.size() <= count &&
                    (tag->Definition().unique || contents.order.size() == count);
  // Adopt comes last, so it is tried only when size, count and checksum already agree.
  const bool current = contents.tableSize == file_->FileSize() && contents.recordCount == count &&
                       checksum == contents.keyChecksum && fits &&
                       tag->Keys().Adopt(keys.data(), count, contents.order);
  if (current) {
    tag->SetChecksum(checksum);
  } else {
    Trace("Index of %s does not match the table: built anew.\n", path_.c_str());
    BuildTag(*tag, keys, checksum);
  }
  const bool changed = !current;
  selected_ = nullptr;
  tagPositionValid_ = false;
  // No test for a foreign file is needed here, since the read above has recognised the file as
  // ours.
  index_ = std::make_unique<Index>(path, !file_->ReadOnly(), std::move(tag));
  if (changed) {
    index_->MarkChanged();
    index_->Save(*file_);
  }
  return index_.get();
}

int Table::CloseIndex() {
  if (index_ && file_ && !index_->Save(*file_)) {
    Trace("Index of %s not saved.\n", path_.c_str());
  }
  index_.reset();
  selected_ = nullptr;
  tagPositionValid_ = false;
  return kOk;
}

// Does not move the record. The old position belongs to another tag, so the next step looks the
// record up in the new one; nullptr returns to record order.
void Table::SelectTag(Tag* tag) {
  selected_ = tag;
  tagPositionValid_ = false;
}

// ---- Positioning ----

int Table::Load(std::uint32_t recno) {
  DbfFile::Status s = file_->ReadRecord(recno, buffer_.data());
  if (s != DbfFile::Status::kOk)
    return Fail(s == DbfFile::Status::kBadRecord ? kErrorRecord : kErrorRead);
  // Set only after a successful read, so a failed load leaves the record number as it was.
  recno_ = recno;
  return kOk;
}

int Table::LoadTagEntry(KeyIndex::Iterator it) {
  if (it == selected_->Keys().End()) {
    MoveToEof();
    return kEof;
  }
  // The position is stored only once the record is loaded; otherwise tagPosition_ and recno_ could
  // name different records.
  if (int rc = Load(it.Recno()); rc != kOk) return rc;
  tagPosition_ = it;
  tagPositionValid_ = true;
  return kOk;
}

void Table::MoveToEof() {
  // One past the last record marks the end: 6 in a table of 5. The blank buffer keeps the fields
  // from showing the last record.
  recno_ = file_->RecordCount() + 1;
  std::fill(buffer_.begin(), buffer_.end(), ' ');
  tagPositionValid_ = false;
}

int Table::Top() {
  if (!file_) return Fail(kErrorClosed);
  tagPositionValid_ = false;
  if (selected_) return LoadTagEntry(selected_->Keys().Begin());
  if (file_->RecordCount() == 0) {
    MoveToEof();
    return kEof;
  }
  return Load(1);
}

// The current record's place in the selected tag; exact is false when the
// record is not in the tag (a repeated key under a unique tag), and the
// iterator is then the entry that follows it.
KeyIndex::Iterator Table::TagPosition(bool* exact) {
  if (tagPositionValid_) {
    *exact = true;
    return tagPosition_;
  }
  // Uses the key in the file, not in buffer_, where the key field may hold an unsaved edit that
  // the tag does not know.
  std::optional<std::string> key = StoredKey(*selected_, recno_);
  if (!key) {
    *exact = false;
    return selected_->Keys().End();
  }
  // The record number is part of the search, so among equal keys this finds the entry of this very
  // record.
  KeyIndex::Iterator it = selected_->Keys().LowerBound(*key, recno_);
  *exact = it != selected_->Keys().End() && it.Recno() == recno_;
  return it;
}

// One move by a single record. At the end a forward step stays there, and a backward step goes to
// the last record or tag entry.
int Table::Step(bool forward) {
  const std::uint32_t count = file_->RecordCount();
  // Without a current record, as after Pack or AppendStart, a forward step goes to the first one.
  if (recno_ == 0) return forward ? Top() : kBof;
  const bool eof = recno_ > count;
  if (eof && forward) return kEof;
  if (!selected_) {
    if (forward) {
      if (recno_ >= count) {
        MoveToEof();
        return kEof;
      }
      return Load(recno_ + 1);
    }
    if (eof) return count == 0 ? kBof : Load(count);
    return recno_ <= 1 ? kBof : Load(recno_ - 1);
  }
  const KeyIndex& keys = selected_->Keys();
  KeyIndex::Iterator it;
  if (eof) {
    it = keys.End();
  } else {
    bool exact = false;
    it = TagPosition(&exact);
    // When the record is not in the tag, the iterator already stands on its successor, and
    // advancing would pass over an entry.
    if (forward && exact) ++it;
  }
  if (!forward) {
    if (it == keys.Begin()) return kBof;
    --it;
  }
  return LoadTagEntry(it);
}

// Stops at the first step that does not return kOk: Skip(10) with three records left ends at the
// end of the table with kEof. A count of 0 does nothing.
int Table::Skip(long count) {
  if (!file_) return Fail(kErrorClosed);
  const bool forward = count >= 0;
  for (long i = 0; i < (forward ? count : -count); ++i) {
    if (int rc = Step(forward); rc != kOk) return rc;
  }
  return kOk;
}

int Table::Go(long recno) {
  if (!file_) return Fail(kErrorClosed);
  if (recno < 1 || recno > RecCount()) return Fail(kErrorRecord);
  // The place in the tag is not looked up here but by the next step that needs it.
  tagPositionValid_ = false;
  return Load(static_cast<std::uint32_t>(recno));
}

// Restores all three kinds of position: end of table, no current record, or a record. For no
// current record the buffer keeps its contents.
int Table::GoBookmark(const Bookmark& bookmark) {
  if (!file_) return Fail(kErrorClosed);
  if (bookmark.eof) {
    MoveToEof();
    return kOk;
  }
  if (bookmark.recno == 0) {
    recno_ = 0;
    tagPositionValid_ = false;
    return kOk;
  }
  return Go(bookmark.recno);
}

int Table::Seek(std::string_view text) {
  if (!file_) return Fail(kErrorClosed);
  if (!selected_) return Fail(kErrorNoTag);
  // Copied because text may be a view into buffer_, for example from Field::Bytes, which loading
  // the found record overwrites.
  const std::string wanted(text);
  // Record numbers start at 1, so 0 sorts ahead of all entries with an equal key and the first of
  // them is found.
  KeyIndex::Iterator it = selected_->Keys().LowerBound(wanted, 0);
  if (int rc = LoadTagEntry(it); rc != kOk) return rc;
  // Seeking "MEI" gives kOk on the key "MEIER"; if the next key is "MOLL" the table stands on that
  // record and the result is kAfter.
  return it.Key().starts_with(wanted) ? kOk : kAfter;
}

// ---- Changes ----

int Table::Delete() {
  if (!file_) return Fail(kErrorClosed);
  if (int rc = FileError(file_->WriteDeletionFlag(recno_, true)); rc != kOk) return rc;
  // The first byte of a record is its deletion flag, changed here to match the file. The record
  // and its tag entry stay until Pack.
  buffer_[0] = '*';
  return kOk;
}

int Table::Recall() {
  if (!file_) return Fail(kErrorClosed);
  if (int rc = FileError(file_->WriteDeletionFlag(recno_, false)); rc != kOk) return rc;
  buffer_[0] = ' ';
  return kOk;
}

int Table::Pack() {
  if (!file_) return Fail(kErrorClosed);
  if (int rc = FileError(file_->Pack()); rc != kOk) return rc;
  // The old number may now belong to another record or to none, so there is no current record
  // afterwards.
  recno_ = 0;
  std::fill(buffer_.begin(), buffer_.end(), ' ');
  tagPositionValid_ = false;
  if (index_) {
    // Record numbers have changed: the tag is built again.
    if (!BuildTag(index_->OnlyTag())) return Fail(kErrorRead);
    index_->MarkChanged();
    index_->Save(*file_);
  }
  return kOk;
}

int Table::AppendStart() {
  if (!file_) return Fail(kErrorClosed);
  // A new record starts blank (not as a copy of the current one), so that
  // fields the caller does not write hold nothing.
  std::fill(buffer_.begin(), buffer_.end(), ' ');
  recno_ = 0;
  tagPositionValid_ = false;
  return kOk;
}

// Stores buffer_ as it stands; without AppendStart before it, that is a copy of the current record
// with its edits.
int Table::Append() {
  if (!file_) return Fail(kErrorClosed);
  if (file_->ReadOnly()) return Fail(kErrorReadOnly);
  Tag* tag = index_ ? &index_->OnlyTag() : nullptr;
  std::string_view key;  // in the buffer, which the append leaves as it is
  if (tag) {
    key = tag->KeyOf(buffer_.data());
    // Tested before the file is written, so a refused record leaves no trace. kUnique is a result,
    // not an error, and is not put in the context.
    if (tag->Definition().unique && tag->Keys().HasKey(key)) return kUnique;
  }
  if (int rc = FileError(file_->AppendRecord(buffer_.data())); rc != kOk) return rc;
  recno_ = file_->RecordCount();
  tagPositionValid_ = false;
  if (tag) {
    tag->AddToChecksum(recno_, key);
    tag->Keys().Insert(key, recno_);
    index_->MarkChanged();
  }
  return kOk;
}

// Writes buffer_ over the given record, which need not be the current one; recno_ does not change.
int Table::WriteLow(long recno) {
  if (!file_) return Fail(kErrorClosed);
  if (recno < 1 || recno > RecCount()) return Fail(kErrorRecord);
  if (file_->ReadOnly()) return Fail(kErrorReadOnly);
  const auto r = static_cast<std::uint32_t>(recno);
  Tag* tag = index_ ? &index_->OnlyTag() : nullptr;
  std::string oldKey;
  std::string_view newKey;
  if (tag) {
    // The old key must be read before the write replaces it, since it is needed to find the tag
    // entry to erase.
    std::optional<std::string> stored = StoredKey(*tag, r);
    if (!stored) return Fail(kErrorRead);
    oldKey = std::move(*stored);
    newKey = tag->KeyOf(buffer_.data());
    // A record written back with its own key would find that key in the tag, so an unchanged key
    // is not a duplicate.
    if (newKey != oldKey && tag->Definition().unique && tag->Keys().HasKey(newKey)) {
      return kUnique;
    }
  }
  if (int rc = FileError(file_->WriteRecord(r, buffer_.data())); rc != kOk) return rc;
  tagPositionValid_ = false;
  // The tag follows only after the file was written, so a failed write leaves it in agreement with
  // the table. Entry and checksum change together, because OpenIndex compares that sum on the next
  // open.
  if (tag && newKey != oldKey) {
    tag->Keys().Erase(oldKey, r);
    tag->RemoveFromChecksum(r, oldKey);
    tag->AddToChecksum(r, newKey);
    tag->Keys().Insert(newKey, r);
    index_->MarkChanged();
  }
  return kOk;
}

// Append and WriteLow hand records to the file at once, so this only reports whether the table is
// open. It does not save the index.
int Table::Flush() {
  return file_ ? kOk : Fail(kErrorClosed);
}

}  // namespace lumo::db
