/*
 * Turns decoded vCard properties into the fields of an address record, and a whole file into
 * entries that carry either a record or a problem. ToRecord fills names, then the address, then
 * collects notes, and adds the telephone numbers that found no field at the end of those notes.
 * Where several properties compete for a field, All gathers them in file order and Best picks one
 * by preference and category. The helpers pass pointers into the card, so the card must stay alive
 * and unchanged while a record is built.
 */
#include "addressbook/vcard_address_mapping.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "addressbook/vcard_reader.h"

namespace lumo {

namespace {

constexpr const char* kCommentParameter = "X-LUMO-FIELD";
constexpr const char* kCommentField = "KOMMENT";

// Not preferred sorts after every PREF value (1..100).
int PreferenceRank(const VcardProperty& property) {
  return property.preference > 0 ? property.preference : 1000;
}

bool HasAnyType(const VcardProperty& property, std::initializer_list<std::string_view> types) {
  return std::any_of(types.begin(), types.end(),
                     [&](std::string_view type) { return property.HasType(type); });
}

// Work numbers first: the address book keeps companies and departments.
int TelephoneCategory(const VcardProperty& tel) {
  if (tel.HasType("CELL")) return 3;
  const bool other = HasAnyType(tel, {"PAGER", "VIDEO", "TEXTPHONE", "MODEM", "BBS", "CAR", "MSG"});
  if (other && !tel.HasType("VOICE")) return 4;
  if (tel.HasType("WORK")) return 0;
  if (tel.HasType("HOME")) return 2;
  return 1;
}

int AddressCategory(const VcardProperty& adr) {
  if (adr.HasType("WORK")) return 0;
  if (adr.HasType("HOME")) return 2;
  return 1;
}

// The best of the candidates by (preference, category, file order); nullptr
// when there is none.
template <typename Category>
const VcardProperty* Best(const std::vector<const VcardProperty*>& candidates, Category category) {
  const VcardProperty* best = nullptr;
  std::tuple<int, int> bestRank;
  for (const VcardProperty* p : candidates) {
    std::tuple<int, int> rank{PreferenceRank(*p), category(*p)};
    // The strict comparison keeps the earlier of two equal candidates, which gives file order as
    // the last criterion.
    if (best == nullptr || rank < bestRank) {
      best = p;
      bestRank = rank;
    }
  }
  return best;
}

// The name is compared exactly and so must be given in upper case, as the properties hold it.
std::vector<const VcardProperty*> All(const VcardCard& card, std::string_view name) {
  std::vector<const VcardProperty*> found;
  for (const VcardProperty& p : card.properties) {
    if (p.name == name) found.push_back(&p);
  }
  return found;
}

std::string_view Trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Blank parts bring no separator with them, so "a", "" and "b" joined by ", " give "a, b".
std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    std::string_view text = Trimmed(part);
    if (text.empty()) continue;
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

// Just the text is lowered, so the prefix has to be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The number a TEL holds: its text, or the number of a "tel:" URI (without
// the URI's parameters); empty for other URIs.
std::string TelephoneNumber(const VcardProperty& tel) {
  std::string_view value = Trimmed(tel.Component(0));
  // The scheme is looked for whatever VALUE says, so "tel:123;ext=4" gives "123" even when the
  // property is not marked as a URI.
  if (StartsWithNoCase(value, "tel:")) {
    value.remove_prefix(4);
    return std::string(value.substr(0, value.find(';')));
  }
  if (tel.valueType == "uri") return std::string();
  return std::string(value);
}

std::string TelephoneLine(const VcardProperty& tel) {
  std::string line = "TEL";
  std::string types;
  for (const std::string& type : tel.types) {
    // VOICE is left out of the line; a number with no other type is written as "TEL: 123", one
    // with WORK and FAX as "TEL WORK,FAX: 123".
    if (type == "VOICE") continue;
    types += (types.empty() ? "" : ",") + type;
  }
  if (!types.empty()) line += " " + types;
  const std::string number = TelephoneNumber(tel);
  // A URI without a number is shown as it was written, so that it still appears in the notes.
  return line + ": " + (number.empty() ? std::string(Trimmed(tel.Component(0))) : number);
}

bool IsComment(const VcardProperty& note) {
  const std::string* field = note.Parameter(kCommentParameter);
  return field != nullptr && *field == kCommentField;
}

void MapNames(const VcardCard& card, AddressRecord& record) {
  // The constant category leaves just preference and file order to decide between several FN.
  if (const VcardProperty* fn = Best(All(card, "FN"), [](const VcardProperty&) { return 0; })) {
    record[AddressRecord::kDesignation] = std::string(Trimmed(fn->Component(0)));
  }
  // Of several N or ORG the first in the file is taken, whatever their preference. Missing
  // components read as empty, so a short N is no special case.
  if (auto n = All(card, "N"); !n.empty()) {
    record[AddressRecord::kSurname] = std::string(Trimmed(n.front()->Component(0)));
    record[AddressRecord::kFirstName] =
        JoinNonEmpty({n.front()->Component(1), n.front()->Component(2)}, " ");
  }
  if (auto org = All(card, "ORG"); !org.empty()) {
    const auto& units = org.front()->components;
    record[AddressRecord::kCompany] = std::string(Trimmed(org.front()->Component(0)));
    // The components after the first are the units; "Company;Sales;North" gives the department
    // "Sales, North".
    if (units.size() > 1) {
      record[AddressRecord::kDepartment] =
          JoinNonEmpty(std::vector<std::string>(units.begin() + 1, units.end()), ", ");
    }
  }
}

void MapAddress(const VcardCard& card, AddressRecord& record) {
  const VcardProperty* adr = Best(All(card, "ADR"), AddressCategory);
  if (adr == nullptr) return;
  // Component 2 is the street and 1 the extended address; the post office box in 0 steps in when
  // both are blank.
  std::string street = JoinNonEmpty({adr->Component(2), adr->Component(1)}, ", ");
  if (street.empty()) street = std::string(Trimmed(adr->Component(0)));
  record[AddressRecord::kStreet] = street;
  record[AddressRecord::kPlace] = std::string(Trimmed(adr->Component(3)));
  record[AddressRecord::kPostalCode] = std::string(Trimmed(adr->Component(5)));
}

// Telephone, fax, and the lines of the numbers that became neither.
std::vector<std::string> MapNumbers(const VcardCard& card, AddressRecord& record) {
  std::vector<const VcardProperty*> faxes, telephones;
  for (const VcardProperty* tel : All(card, "TEL")) {
    if (Trimmed(tel->Component(0)).empty()) continue;
    if (TelephoneNumber(*tel).empty()) continue;  // a URI that is no number: a leftover
    (tel->HasType("FAX") ? faxes : telephones).push_back(tel);
  }
  const VcardProperty* fax = Best(faxes, [](const VcardProperty&) { return 0; });
  const VcardProperty* telephone = Best(telephones, TelephoneCategory);
  if (fax) record[AddressRecord::kFax] = TelephoneNumber(*fax);
  if (telephone) record[AddressRecord::kTelephone] = TelephoneNumber(*telephone);
  std::vector<std::string> leftovers;
  for (const VcardProperty* tel : All(card, "TEL")) {
    // The comparison is by address, which works because both calls of All point into the same
    // card; two equal numbers in separate properties stay distinct.
    if (tel != fax && tel != telephone && !Trimmed(tel->Component(0)).empty()) {
      leftovers.push_back(TelephoneLine(*tel));
    }
  }
  return leftovers;
}

}  // namespace

AddressRecord VcardAddressMapping::ToRecord(const VcardCard& card) {
  AddressRecord record;
  MapNames(card, record);
  MapAddress(card, record);
  std::vector<std::string> notes;
  for (const VcardProperty* note : All(card, "NOTE")) {
    if (IsComment(*note)) {
      // The first comment with text wins; later ones are passed over and do not become notes.
      if (record[AddressRecord::kComment].empty())
        record[AddressRecord::kComment] = note->Component(0);
    } else if (!Trimmed(note->Component(0)).empty()) {
      notes.push_back(note->Component(0));
    }
  }
  // Runs after the NOTE loop so that the leftover numbers follow the card's own texts.
  for (std::string& line : MapNumbers(card, record)) notes.push_back(std::move(line));
  for (const std::string& note : notes) {
    std::string& text = record[AddressRecord::kNotes];
    // The line break goes before every note but the first, so the field does not end in one.
    text += (text.empty() ? "" : "\n") + note;
  }
  return record;
}

// Keeps one entry per entry of the reader and in the same order, so problems are reported among
// the good cards rather than ending the import.
std::vector<AddressFileEntry> VcardAddressMapping::ReadEntries(std::string_view bytes,
                                                               bool* isVcard) {
  std::vector<AddressFileEntry> entries;
  bool anyCard = false;
  for (const VcardReader::Entry& read : VcardReader::Read(bytes)) {
    AddressFileEntry entry;
    // This is the card's first line; for malformed entries it is replaced below by the line at
    // fault.
    entry.line = read.line;
    switch (read.problem) {
      case VcardReader::Problem::kNone:
        entry.record = ToRecord(read.card);
        break;
      case VcardReader::Problem::kUnsupportedVersion:
        entry.problem = AddressFileEntry::Problem::kUnsupportedVersion;
        break;
      case VcardReader::Problem::kMalformed:
      case VcardReader::Problem::kStrayText:
        entry.problem = AddressFileEntry::Problem::kMalformed;
        entry.line = read.problemLine;
        break;
    }
    // A malformed card or one of an unknown version still shows that the file is a vCard file;
    // stray text alone does not.
    anyCard |= read.problem != VcardReader::Problem::kStrayText;
    entries.push_back(std::move(entry));
  }
  // A file without any entry, such as one of blank lines, counts as a vCard file without cards.
  // The caller may pass a null pointer when the answer is not needed.
  if (isVcard) *isVcard = anyCard || entries.empty();
  return entries;
}

}  // namespace lumo
