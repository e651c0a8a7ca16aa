#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "addressbook/address_file_entry.h"
#include "addressbook/address_record.h"

namespace lumo {

// Addresses as comma-separated values (RFC 4180) in UTF-8: a header row with
// the address file's field names (BEZCHNG, FIRMA, NAME, VORNAME, ABTEILUNG,
// STRASSE, PLZ, ORT, KOMMENT, TELEFON, TELEFAX, NOTIZEN), then one row per
// address. Fields that hold a comma, a double quote, a line break or
// surrounding blanks are quoted; rows end with CR LF.
//
// Reading takes the columns by their names in the header (in any order and
// case; unknown columns are passed over), rows ending with CR LF, LF or CR,
// and a file in Windows-1252 when it is not UTF-8. A UTF-8 byte order mark is
// dropped and empty lines are skipped. A row whose number of fields differs
// from the header's, or whose quoting is broken, is malformed.
class CsvAddressFile {
 public:
  static std::string Write(const std::vector<AddressRecord>& records);

  // *isAddressFile is false when the header row names none of the fields
  // (the entries are then empty); an empty file holds no entries.
  static std::vector<AddressFileEntry> Read(std::string_view bytes, bool* isAddressFile);
};

}  // namespace lumo
