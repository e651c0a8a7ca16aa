#include "addressbook/address_table.h"

#include <algorithm>
#include <utility>

#include "addressbook/password_scrambler.h"
#include "database/indexed_table.h"
#include "dialing/number_filter.h"
#include "platform/code_page.h"

namespace lumo {

namespace {

struct AddressField {
  const char* name;
  int width;
  AddressRecord::Slot slot;
  bool scrambled;
};

// The fields in file order, all character fields without decimals.
constexpr std::array<AddressField, AddressRecord::kSlotCount> kAddressFields = {{
    {"BEZCHNG", 40, AddressRecord::kDesignation, false},
    {"FIRMA", 40, AddressRecord::kCompany, false},
    {"NAME", 40, AddressRecord::kSurname, false},
    {"VORNAME", 40, AddressRecord::kFirstName, false},
    {"ABTEILUNG", 40, AddressRecord::kDepartment, false},
    {"STRASSE", 40, AddressRecord::kStreet, false},
    {"PLZ", 10, AddressRecord::kPostalCode, false},
    {"ORT", 40, AddressRecord::kPlace, false},
    {"KOMMENT", 80, AddressRecord::kComment, false},
    {"TELEFON", 64, AddressRecord::kTelephone, false},
    {"TELEFAX", 64, AddressRecord::kFax, false},
    {"TRANSFER", 64, AddressRecord::kTransferNumber, false},
    {"TERMINAL", 64, AddressRecord::kTerminalNumber, false},
    {"BENUTZER", 12, AddressRecord::kUser, false},
    {"PASSWORT", 12, AddressRecord::kPassword, true},
    {"TRANSPROT", 1, AddressRecord::kTransferProtocol, false},
    {"TERMMODE", 40, AddressRecord::kTerminalMode, false},
    {"NOTIZEN", 254, AddressRecord::kNotes, false},
}};
constexpr std::size_t kDesignationField = 0;
constexpr std::size_t kTelephoneField = 9;
constexpr std::size_t kFaxField = 10;

std::vector<db::FieldInfo> TableFields() {
  std::vector<db::FieldInfo> fields;
  for (const AddressField& f : kAddressFields) {
    db::FieldInfo info;
    info.name = f.name;
    info.type = 'C';
    info.width = static_cast<std::uint8_t>(f.width);
    fields.push_back(info);
  }
  return fields;
}

db::TagInfo DesignationTag() {
  db::TagInfo tag;
  tag.name = AddressTable::kTagName;
  tag.keyField = kAddressFields[kDesignationField].name;
  tag.unique = true;
  return tag;
}

}  // namespace

AddressTable::AddressTable() = default;

AddressTable::~AddressTable() {
  if (table_) table_->Close();
}

// ---- Open and close ----

bool AddressTable::Open(const std::string& path) {
  if (table_) {
    table_->Close();
    table_.reset();
    open_ = false;
  }
  path_ = path;
  DropNumberCache();
  db::IndexedTableSchema schema{TableFields(), DesignationTag(),
                                kAddressFields[kDesignationField].name};
  table_ = db::OpenIndexedTable(context_, path_, schema);
  if (!table_) {
    FailOpen();
    return false;
  }
  tag_ = table_->SelectedTag();
  LookUpFields();
  // The table is read whole here once, so that no incoming call pays for it.
  BuildNumberCache();
  if (table_->Top() == db::kOk) {
    ReadFields(current_);
  } else {
    current_.Clear();
  }
  ResetError();
  open_ = true;
  return true;
}

void AddressTable::FailOpen() {
  if (table_) {
    table_->Close();
    table_.reset();
  }
  tag_ = nullptr;
  fields_.fill(nullptr);
  current_.Clear();
  open_ = false;
  context_.SetAccessMode(db::Context::kAccessShared);
  ResetError();
}

void AddressTable::LookUpFields() {
  for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
    fields_[i] = table_ ? table_->FindField(kAddressFields[i].name) : nullptr;
  }
}

bool AddressTable::Close() {
  if (!table_) {
    open_ = false;
    return true;
  }
  // The table stores its index as it closes, and keeps it (and with it tag_)
  // when the close fails and the table stays open.
  const int rc = table_->Close();
  ResetError();
  if (rc != db::kOk) return false;
  DropNumberCache();
  table_.reset();
  tag_ = nullptr;
  fields_.fill(nullptr);
  open_ = false;
  return true;
}

// ---- Field text ----

void AddressTable::ReadFields(AddressRecord& record) const {
  const CodePage page = table_->TextCodePage();
  for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
    const db::Field* field = fields_[i];
    std::string& text = record[kAddressFields[i].slot];
    if (field == nullptr) {
      text.clear();  // a field the file does not have reads as empty
      continue;
    }
    std::string_view bytes = field->TrimmedBytes();
    text = kAddressFields[i].scrambled ? ToUtf8(PasswordScrambler::Unscramble(bytes), page)
                                       : ToUtf8(bytes, page);
  }
}

void AddressTable::WriteFields(const AddressRecord& record) {
  const CodePage page = table_->TextCodePage();
  for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
    db::Field* field = fields_[i];
    if (field == nullptr) continue;  // a field the file does not have is not written
    std::string bytes = FromUtf8(record[kAddressFields[i].slot], page);
    if (kAddressFields[i].scrambled) {
      // Scrambling reverses the text: cut it first, so that a password longer
      // than the field keeps its beginning, as every other text does.
      if (bytes.size() > static_cast<std::size_t>(field->Width())) bytes.resize(field->Width());
      bytes = PasswordScrambler::Scramble(bytes);
    }
    field->AssignBytes(bytes);
  }
}

// ---- Reading ----

long AddressTable::First(AddressRecord& record) {
  if (!open_) return 0;
  const int rc = table_->Top();
  ResetError();
  if (rc != db::kOk) return 0;
  ReadFields(record);
  return table_->RecNo();
}

long AddressTable::Next(AddressRecord& record) {
  if (!open_) return 0;
  const int rc = table_->Skip(1);
  ResetError();
  if (rc != db::kOk) return 0;
  ReadFields(record);
  return table_->RecNo();
}

bool AddressTable::Read(long recno, AddressRecord& record) {
  if (!open_) return false;
  const int rc = table_->Go(recno);
  ResetError();
  if (rc != db::kOk) return false;
  ReadFields(record);
  return true;
}

int AddressTable::IsDeleted(long recno) {
  if (!open_) return 1;
  const int rc = table_->Go(recno);
  ResetError();
  if (rc != db::kOk) return 1;
  return table_->Deleted() ? 1 : 0;
}

long AddressTable::RecordCount() {
  return open_ ? table_->RecCount() : 0;
}

// ---- Changes ----

bool AddressTable::Delete(long recno) {
  return SetDeleteMark(recno, true);
}

bool AddressTable::Undelete(long recno) {
  return SetDeleteMark(recno, false);
}

bool AddressTable::SetDeleteMark(long recno, bool deleted) {
  if (!open_) return false;
  bool ok = table_->Go(recno) == db::kOk &&
            (deleted ? table_->Delete() : table_->Recall()) == db::kOk &&
            table_->Flush() == db::kOk;
  ResetError();
  if (ok) {
    CacheDeleteMark(recno, deleted);
  } else {
    DropNumberCache();  // the mark may or may not have changed
  }
  return ok;
}

namespace {

int StoreResultOf(int rc) {
  if (rc == db::kUnique) return AddressTable::kDesignationExists;
  return rc == db::kOk ? AddressTable::kStored : AddressTable::kStoreFailed;
}

}  // namespace

int AddressTable::Append(const AddressRecord& record) {
  if (!open_) return kNotOpen;
  if (table_->AppendStart() != db::kOk) {
    ResetError();
    return kStoreFailed;
  }
  WriteFields(record);
  const bool follow = CanFollowChanges();
  int rc = table_->Append();
  if (rc == db::kOk && follow) {
    CacheStoredRecord(nullptr, table_->RecNo());
  } else if (rc != db::kUnique) {
    DropNumberCache();
  }
  if (rc == db::kOk) rc = table_->Flush();
  ResetError();
  return StoreResultOf(rc);
}

int AddressTable::Write(long recno, const AddressRecord& record) {
  if (!open_) return kNotOpen;
  if (table_->Go(recno) != db::kOk) {
    ResetError();
    return kStoreFailed;
  }
  std::span<std::uint8_t> buffer = table_->Record();
  const std::vector<std::uint8_t> saved(buffer.begin(), buffer.end());
  const std::string oldKey = DesignationKey();
  const bool follow = CanFollowChanges();
  WriteFields(record);
  int rc = table_->WriteLow(recno);
  if (rc == db::kUnique) {
    // Nothing was stored: the buffer gets the record's former content back.
    std::copy(saved.begin(), saved.end(), buffer.begin());
  } else if (rc == db::kOk) {
    if (follow) {
      CacheStoredRecord(&oldKey, recno);
    } else {
      DropNumberCache();
    }
    rc = table_->Flush();
  } else {
    DropNumberCache();
  }
  ResetError();
  return StoreResultOf(rc);
}

bool AddressTable::Pack() {
  if (!open_) return false;
  const bool follow = CanFollowChanges();
  const bool packed = table_->Pack() == db::kOk;
  if (packed && follow) {
    CachePack();
  } else {
    DropNumberCache();
  }
  if (table_->Top() == db::kOk) {
    ReadFields(current_);
  } else {
    current_.Clear();
  }
  ResetError();
  return packed;
}

// ---- Search ----

long AddressTable::FindDesignation(const std::string& text) {
  if (!open_) return -1;
  table_->SelectTag(tag_);
  std::string key = FromUtf8(text, table_->TextCodePage());
  const auto width = static_cast<std::size_t>(fields_[kDesignationField]->Width());
  if (key.size() > width) key.resize(width);  // as any field text is stored
  const int rc = table_->Seek(key);
  ResetError();
  return rc == db::kOk ? table_->RecNo() : -1;
}

void AddressTable::SetAreaCode(const std::string& areaCode) {
  areaCode_ = areaCode.substr(0, kMaxAreaCodeLength);
}

// ---- Number cache ----

// The key of the record in the buffer, as the designation tag orders it: the
// field bytes at their full width.
std::string AddressTable::DesignationKey() const {
  const db::Field* designation = fields_[kDesignationField];
  return designation ? std::string(designation->Bytes()) : std::string();
}

// Digits are ASCII in every code page the tables use, so the stored bytes are
// filtered as they are, without converting the text.
AddressTable::NumberEntry AddressTable::EntryOfCurrentRecord() const {
  NumberEntry entry;
  entry.key = DesignationKey();
  entry.recno = table_->RecNo();
  entry.deleted = table_->Deleted();
  const db::Field* telephone = fields_[kTelephoneField];
  const db::Field* fax = fields_[kFaxField];
  if (std::string_view text = telephone ? telephone->TrimmedBytes() : ""; !text.empty()) {
    entry.hasTelephone = true;
    entry.telephone = FilterNumber(std::string(text), kFilterDigits);
  }
  if (std::string_view text = fax ? fax->TrimmedBytes() : ""; !text.empty()) {
    entry.hasFax = true;
    entry.fax = FilterNumber(std::string(text), kFilterDigits);
  }
  return entry;
}

void AddressTable::BuildNumberCache() {
  numbers_.clear();
  numbers_.reserve(static_cast<std::size_t>(table_->RecCount()));
  table_->SelectTag(tag_);
  for (int rc = table_->Top(); rc == db::kOk; rc = table_->Skip(1)) {
    numbers_.push_back(EntryOfCurrentRecord());
  }
  ResetError();
  numbersCached_ = true;
}

// The cache can follow a change entry by entry when it holds every record in
// the order of the designation tag. A unique tag over a file with duplicate
// designations (written by another program) leaves records out, and which of
// them the tag shows after a change is the tag's business: such a cache is
// built anew instead.
bool AddressTable::CanFollowChanges() {
  return numbersCached_ && tag_ != nullptr && fields_[kDesignationField] != nullptr &&
         static_cast<long>(numbers_.size()) == table_->RecCount();
}

namespace {

// The order of the designation tag: key bytes (unsigned), then record number.
struct EntryBefore {
  template <typename Entry>
  bool operator()(const Entry& entry, const std::pair<const std::string&, long>& key) const {
    const int c = entry.key.compare(key.first);
    return c < 0 || (c == 0 && entry.recno < key.second);
  }
};

}  // namespace

AddressTable::NumberEntries::iterator AddressTable::EntryOf(const std::string& key, long recno) {
  auto it = std::lower_bound(numbers_.begin(), numbers_.end(),
                             std::pair<const std::string&, long>(key, recno), EntryBefore());
  return (it != numbers_.end() && it->recno == recno && it->key == key) ? it : numbers_.end();
}

// The record in the buffer has been stored as recno, overwriting the one
// under oldKey or appended (no oldKey): its entry goes to its place in
// designation order.
void AddressTable::CacheStoredRecord(const std::string* oldKey, long recno) {
  if (oldKey != nullptr) {
    auto old = EntryOf(*oldKey, recno);
    if (old == numbers_.end()) {
      DropNumberCache();
      return;
    }
    numbers_.erase(old);
  }
  NumberEntry entry = EntryOfCurrentRecord();
  entry.recno = recno;
  auto place =
      std::lower_bound(numbers_.begin(), numbers_.end(),
                       std::pair<const std::string&, long>(entry.key, recno), EntryBefore());
  numbers_.insert(place, std::move(entry));
}

// After a successful Go(recno) the buffer holds the record and with it its key.
void AddressTable::CacheDeleteMark(long recno, bool deleted) {
  if (!numbersCached_) return;
  if (auto it = EntryOf(DesignationKey(), recno); it != numbers_.end()) {
    it->deleted = deleted;
  } else {
    DropNumberCache();
  }
}

// Pack keeps the records without the mark in their order in the file: each
// keeps its place in designation order and its number moves down by the
// marked records in front of it.
void AddressTable::CachePack() {
  std::vector<long> removed;
  for (const NumberEntry& entry : numbers_) {
    if (entry.deleted) removed.push_back(entry.recno);
  }
  std::sort(removed.begin(), removed.end());
  std::erase_if(numbers_, [](const NumberEntry& entry) { return entry.deleted; });
  for (NumberEntry& entry : numbers_) {
    const auto before = std::lower_bound(removed.begin(), removed.end(), entry.recno);
    entry.recno -= static_cast<long>(before - removed.begin());
  }
}

bool AddressTable::Matches(bool present, const std::string& digits,
                           const std::string& number) const {
  return present && (CompareNumbers(digits, number, kCompareWithAreaCode, areaCode_) ||
                     CompareNumbers(digits, number, kCompareFinalPart));
}

long AddressTable::FindNumber(const std::string& number, int which) {
  // An empty number would equal every stored number without digits.
  if (!open_ || number.empty()) return -1;
  if (!numbersCached_) BuildNumberCache();
  const bool telephone = (which & kMatchTelephone) != 0;
  const bool fax = (which & kMatchFax) != 0;
  for (const NumberEntry& entry : numbers_) {
    if (Matches(telephone && entry.hasTelephone, entry.telephone, number) ||
        Matches(fax && entry.hasFax, entry.fax, number)) {
      if (table_->Go(entry.recno) == db::kOk) ReadFields(current_);
      ResetError();
      return entry.recno;
    }
  }
  return -1;
}

}  // namespace lumo
