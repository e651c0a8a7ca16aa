#include "addressbook/address_table.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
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
  DropNumberIndex();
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
  BuildNumberIndex();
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
  DropNumberIndex();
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

bool AddressTable::CurrentIsDeleted() const {
  return open_ && table_->Deleted();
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
  if (ok && numbersKnown_) {
    numbers_.SetDeleted(static_cast<std::uint32_t>(recno), deleted);
  } else if (!ok) {
    DropNumberIndex();  // the mark may or may not have changed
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
  if (rc == db::kOk && follow && static_cast<std::size_t>(table_->RecNo()) == numbers_.Size() + 1) {
    numbers_.Append(RecordOfBuffer());  // an appended record joins the tag
  } else if (rc != db::kUnique) {
    DropNumberIndex();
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
  } else if (rc == db::kOk && follow) {
    // A new designation puts the record into the tag; the same one leaves it
    // where it was.
    const auto r = static_cast<std::uint32_t>(recno);
    NumberIndex::Record stored = RecordOfBuffer();
    stored.inTag = stored.key != oldKey || numbers_.InTag(r);
    numbers_.Replace(r, stored);
    rc = table_->Flush();
  } else {
    DropNumberIndex();
    if (rc == db::kOk) rc = table_->Flush();
  }
  ResetError();
  return StoreResultOf(rc);
}

bool AddressTable::Pack() {
  if (!open_) return false;
  const bool follow = CanFollowChanges();
  const bool packed = table_->Pack() == db::kOk;
  if (packed && follow) numbers_.Pack();
  if (packed && follow && static_cast<long>(numbers_.Size()) == table_->RecCount()) {
    FollowTag();
  } else {
    DropNumberIndex();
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
  if (numbersKnown_) numbers_.SetAreaCode(areaCode_);
}

// ---- Number index ----

// The key of the record in the buffer, as the designation tag orders it: the
// field bytes at their full width.
std::string AddressTable::DesignationKey() const {
  const db::Field* designation = fields_[kDesignationField];
  return designation ? std::string(designation->Bytes()) : std::string();
}

// Digits are ASCII in every code page the tables use, so the stored bytes are
// filtered as they are, without converting the text.
NumberIndex::Record AddressTable::RecordOfBuffer() const {
  NumberIndex::Record entry;
  entry.key = DesignationKey();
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

// Reads every record in record order (the table reads ahead), then takes
// from the tag which records it shows. The table stands where it stood.
void AddressTable::BuildNumberIndex() {
  numbers_.Clear();
  numbers_.SetAreaCode(areaCode_);
  const db::Table::Bookmark place = table_->GetBookmark();
  const long count = table_->RecCount();
  numbers_.Reserve(static_cast<std::size_t>(count));
  for (long r = 1; r <= count; ++r) {
    if (table_->Go(r) != db::kOk) {
      DropNumberIndex();
      table_->GoBookmark(place);
      ResetError();
      return;
    }
    numbers_.Append(RecordOfBuffer());
  }
  FollowTag();
  table_->GoBookmark(place);
  ResetError();
  numbersKnown_ = true;
}

// A unique tag over a file with repeated designations (written by another
// program) leaves records out; the search sees only the tag's records.
void AddressTable::FollowTag() {
  if (tag_ == nullptr) return;
  const xbase::KeyIndex& keys = tag_->Keys();
  if (keys.Size() == numbers_.Size()) return;
  std::vector<bool> shown(numbers_.Size() + 1, false);
  for (auto it = keys.Begin(); it != keys.End(); ++it) {
    if (it.Recno() <= numbers_.Size()) shown[it.Recno()] = true;
  }
  for (std::uint32_t r = 1; r <= numbers_.Size(); ++r) numbers_.SetInTag(r, shown[r]);
}

bool AddressTable::CanFollowChanges() const {
  return numbersKnown_ && tag_ != nullptr && fields_[kDesignationField] != nullptr &&
         static_cast<long>(numbers_.Size()) == table_->RecCount();
}

std::uint32_t AddressTable::LookUpNumber(const std::string& number, int which) {
  // An empty number would equal every stored number without digits.
  if (!open_ || number.empty()) return 0;
  if (!numbersKnown_) BuildNumberIndex();
  if (!numbersKnown_) return 0;
  return numbers_.Find(number, which);
}

long AddressTable::FindNumber(const std::string& number, int which) {
  const std::uint32_t found = LookUpNumber(number, which);
  if (found == 0) return -1;
  // The search reads the address it finds into the table's own record.
  if (table_->Go(found) == db::kOk) ReadFields(current_);
  ResetError();
  return found;
}

std::vector<long> AddressTable::FindNumbers(const std::vector<std::string>& numbers, int which) {
  std::vector<long> found(numbers.size(), -1);
  std::unordered_map<std::string_view, long> seen;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto [it, fresh] = seen.try_emplace(numbers[i], -1);
    if (fresh) {
      const std::uint32_t r = LookUpNumber(numbers[i], which);
      it->second = r == 0 ? -1 : static_cast<long>(r);
    }
    found[i] = it->second;
  }
  return found;
}

std::vector<std::string> AddressTable::DesignationsOfNumbers(
    const std::vector<std::string>& numbers, int which) {
  const std::vector<long> found = FindNumbers(numbers, which);
  std::vector<std::string> designations(numbers.size());
  std::unordered_map<long, std::string> named;
  const CodePage page = open_ ? table_->TextCodePage() : CodePage::Cp850;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i] < 0) continue;
    auto [it, fresh] = named.try_emplace(found[i]);
    if (fresh) {
      // The designation as Read gives it: the key without trailing blanks.
      std::string_view key = numbers_.KeyOf(static_cast<std::uint32_t>(found[i]));
      while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
      it->second = ToUtf8(key, page);
    }
    designations[i] = it->second;
  }
  return designations;
}

}  // namespace lumo
