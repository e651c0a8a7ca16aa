#pragma once

#include <array>
#include <cstddef>

#include "addressbook/address_record.h"

namespace lumo {

// The fields of an address that are exchanged with other address books, in
// the address file's field order, with the file's field names (the column
// names of a CSV file) and widths in bytes. The transfer and terminal fields,
// the user, the password and the terminal mode stay in the address book.
struct ExchangedField {
  AddressRecord::Slot slot;
  const char* name;
  std::size_t width;
  bool multiLine;  // may hold line breaks
};

inline constexpr std::array<ExchangedField, 12> kExchangedFields = {{
    {AddressRecord::kDesignation, "BEZCHNG", 40, false},
    {AddressRecord::kCompany, "FIRMA", 40, false},
    {AddressRecord::kSurname, "NAME", 40, false},
    {AddressRecord::kFirstName, "VORNAME", 40, false},
    {AddressRecord::kDepartment, "ABTEILUNG", 40, false},
    {AddressRecord::kStreet, "STRASSE", 40, false},
    {AddressRecord::kPostalCode, "PLZ", 10, false},
    {AddressRecord::kPlace, "ORT", 40, false},
    {AddressRecord::kComment, "KOMMENT", 80, true},
    {AddressRecord::kTelephone, "TELEFON", 64, false},
    {AddressRecord::kFax, "TELEFAX", 64, false},
    {AddressRecord::kNotes, "NOTIZEN", 254, true},
}};

}  // namespace lumo
