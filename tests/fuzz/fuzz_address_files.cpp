// libFuzzer target: the vCard reader, the mapping of cards onto addresses and
// the CSV reader on arbitrary bytes. Every entry must come out with a line in
// the file; what was read must be UTF-8, survive a CSV file of our own
// unchanged, and be clean after one cleaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "addressbook/address_import.h"
#include "addressbook/csv_address_file.h"
#include "addressbook/exchanged_fields.h"
#include "addressbook/vcard_address_mapping.h"
#include "addressbook/vcard_writer.h"
#include "platform/code_page.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckEntries(const std::vector<lumo::AddressFileEntry>& entries) {
  std::vector<lumo::AddressRecord> records;
  for (const lumo::AddressFileEntry& entry : entries) {
    Check(entry.line >= 1);
    if (entry.problem != lumo::AddressFileEntry::Problem::kNone) continue;
    for (const lumo::ExchangedField& field : lumo::kExchangedFields) {
      const std::string& text = entry.record[field.slot];
      Check(lumo::IsValidUtf8(text));
      const std::string clean = lumo::AddressImport::CleanText(field, text);
      Check(lumo::AddressImport::CleanText(field, clean) == clean);
    }
    records.push_back(entry.record);
  }
  bool isAddressFile = false;
  std::vector<lumo::AddressFileEntry> again =
      lumo::CsvAddressFile::Read(lumo::CsvAddressFile::Write(records), &isAddressFile);
  Check(isAddressFile && again.size() == records.size());
  for (std::size_t i = 0; i < records.size(); ++i) Check(again[i].record == records[i]);
  // Our own vCards of what was read are cards again.
  bool isVcard = false;
  std::vector<lumo::AddressFileEntry> cards =
      lumo::VcardAddressMapping::ReadEntries(lumo::VcardWriter::Write(records), &isVcard);
  Check(isVcard && cards.size() == records.size());
  for (const lumo::AddressFileEntry& card : cards) {
    Check(card.problem == lumo::AddressFileEntry::Problem::kNone);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool isVcard = false;
  CheckEntries(lumo::VcardAddressMapping::ReadEntries(bytes, &isVcard));
  bool isAddressFile = false;
  std::vector<lumo::AddressFileEntry> rows = lumo::CsvAddressFile::Read(bytes, &isAddressFile);
  Check(isAddressFile || rows.empty());
  CheckEntries(rows);
  return 0;
}
