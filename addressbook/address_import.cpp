/*
 * Turns file entries into table records, with a set of text keys that tells which addresses are
 * already there. The constructor fills the set from the open table. Add then cleans, names, cuts
 * and compares each entry, in that order, before it appends the record, and puts the keys of a
 * stored record into the set. Each entry passed to Add ends in exactly one of the three counts.
 * Keys can match only while both sides are cleaned by the same CleanText.
 */
#include "addressbook/address_import.h"

#include <utility>

#include "addressbook/address_table.h"
#include "platform/code_page.h"

namespace lumo {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The key under which two addresses are duplicates: every exchanged field,
// each preceded by its length. Surrounding blanks do not count: the table
// drops the trailing ones of every field it stores.
std::string DuplicateKey(const AddressRecord& record) {
  std::string key;
  for (const ExchangedField& field : kExchangedFields) {
    std::string_view text = TrimBlanks(record[field.slot]);
    // The length keeps neighbouring fields apart: "ab" and "c" give "2:ab1:c", while "a" and "bc"
    // give "1:a2:bc"; joined plainly, both would be "abc".
    key += std::to_string(text.size());
    key += ':';
    key += text;
  }
  return key;
}

// The record as a table in the code page would hand it back: characters the
// code page lacks become '?'.
AddressRecord AsStored(const AddressRecord& record, CodePage page) {
  AddressRecord stored = record;
  for (const ExchangedField& field : kExchangedFields) {
    stored[field.slot] = ToUtf8(FromUtf8(record[field.slot], page), page);
  }
  return stored;
}

std::string FormedDesignation(const AddressRecord& record) {
  std::string name(TrimBlanks(record[AddressRecord::kFirstName]));
  std::string_view surname = TrimBlanks(record[AddressRecord::kSurname]);
  if (!surname.empty()) name += (name.empty() ? "" : " ") + std::string(surname);
  if (name.empty()) name = std::string(TrimBlanks(record[AddressRecord::kCompany]));
  return name;
}

}  // namespace

AddressImport::AddressImport(AddressTable& table) : table_(table) {
  AddressRecord record;
  for (long n = table_.First(record); n != 0; n = table_.Next(record)) {
    for (const ExchangedField& field : kExchangedFields) {
      // Stored texts can hold blanks or control characters that Add would clean away. Without the
      // same cleaning here, their keys would miss an entry with the same content.
      record[field.slot] = CleanText(field, record[field.slot]);
    }
    known_.insert(DuplicateKey(record));
  }
}

std::string AddressImport::CleanText(const ExchangedField& field, std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, count
      // as control characters and turn into blanks.
      lines.back() += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
  }
  std::string out;
  if (!field.multiLine) {
    for (const std::string& line : lines) {
      std::string_view kept = TrimBlanks(line);
      // Blank lines vanish in a single-line field: "a\r\n\r\nb" becomes "a, b".
      if (kept.empty()) continue;
      if (!out.empty()) out += ", ";
      out += kept;
    }
    return out;
  }
  // Blank lines before the first and after the last line of text go.
  std::size_t first = 0;
  std::size_t last = lines.size();
  while (first < last && TrimBlanks(lines[first]).empty()) ++first;
  while (last > first && TrimBlanks(lines[last - 1]).empty()) --last;
  for (std::size_t k = first; k < last; ++k) {
    // Blank lines between lines of text stay: "\na\n\nb\n" becomes "a\n\nb".
    if (k > first) out += '\n';
    out += TrimBlanks(lines[k]);
  }
  return out;
}

bool AddressImport::IsKnown(const AddressRecord& record) const {
  // The table's code page decides which characters survive; the import does
  // not know it, so it asks for both the tables use.
  return known_.count(DuplicateKey(AsStored(record, CodePage::Cp850))) > 0 ||
         known_.count(DuplicateKey(AsStored(record, CodePage::Cp1252))) > 0;
}

void AddressImport::Refuse(long line, std::string designation, Refusal reason,
                           std::vector<AddressRecord::Slot> cutFields) {
  ++counts_.refused;
  refused_.push_back({line, std::move(designation), reason, std::move(cutFields)});
}

void AddressImport::Add(const AddressFileEntry& entry) {
  switch (entry.problem) {
    case AddressFileEntry::Problem::kNone:
      break;
    case AddressFileEntry::Problem::kMalformed:
      Refuse(entry.line, "", Refusal::kMalformed);
      return;
    case AddressFileEntry::Problem::kUnsupportedVersion:
      Refuse(entry.line, "", Refusal::kUnsupportedVersion);
      return;
  }

  AddressRecord record;
  for (const ExchangedField& field : kExchangedFields) {
    record[field.slot] = CleanText(field, entry.record[field.slot]);
  }
  if (record[AddressRecord::kDesignation].empty()) {
    record[AddressRecord::kDesignation] = FormedDesignation(record);
  }
  // Cutting comes before the duplicate check, so that an overlong entry imported a second time is
  // compared in its cut form, as the table holds it, and is skipped.
  std::vector<AddressRecord::Slot> cut;
  for (const ExchangedField& field : kExchangedFields) {
    std::string& text = record[field.slot];
    std::string kept = TruncateToBytes(text, field.width);
    if (kept.size() == text.size()) continue;
    text = std::string(TrimBlanks(kept));
    cut.push_back(field.slot);
  }
  const std::string& designation = record[AddressRecord::kDesignation];
  if (designation.empty()) {
    Refuse(entry.line, "", Refusal::kNoDesignation);
    return;
  }
  if (IsKnown(record)) {
    ++counts_.skipped;
    return;
  }
  switch (table_.Append(record)) {
    case AddressTable::kStored:
      // The table's code page is not known here, so both possible stored forms go in. Where they
      // are equal, as for plain ASCII texts, the set keeps one key.
      known_.insert(DuplicateKey(AsStored(record, CodePage::Cp850)));
      known_.insert(DuplicateKey(AsStored(record, CodePage::Cp1252)));
      if (cut.empty()) {
        ++counts_.added;
      } else {
        // The record is in the table, yet the entry counts as refused and not as added, so that
        // the caller learns which fields were cut.
        Refuse(entry.line, designation, Refusal::kFieldCut, std::move(cut));
      }
      return;
    case AddressTable::kDesignationExists:
      Refuse(entry.line, designation, Refusal::kDesignationTaken);
      return;
    // Covers a table that is not open as well as a failed store.
    default:
      Refuse(entry.line, designation, Refusal::kStoreFailed);
      return;
  }
}

}  // namespace lumo
