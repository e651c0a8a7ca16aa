/*
 * Finds a caller's name in the address table by reducing the number to digits, searching telephone
 * and fax numbers and reading the record found; each step that yields nothing ends in no name.
 */
#include "app/caller_naming.h"

#include "addressbook/address_table.h"
#include "dialing/number_filter.h"

namespace lumo {

std::optional<std::string> NameFromAddressBook(AddressTable& table, const std::string& number) {
  if (number.empty() || number.front() == '#') return std::nullopt;
  std::string digits = FilterNumber(number, kFilterDigits);
  if (digits.empty()) return std::nullopt;
  long recno = table.FindNumber(digits, AddressTable::kMatchTelephone | AddressTable::kMatchFax);
  AddressRecord record;
  // A recno of 0 or less counts as no match, and Read is then skipped.
  if (recno <= 0 || !table.Read(recno, record)) return std::nullopt;
  const std::string& designation = record[AddressRecord::kDesignation];
  if (designation.empty()) return std::nullopt;
  return designation;
}

}  // namespace lumo
