#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumo {

class AddressTable;

// The names the charge list, its export and its printout show beside the
// numbers: the designation of the address whose telephone or fax number
// matches (AddressTable::FindNumber with both numbers). The numbers of all
// calls are noted first, then each distinct number is looked up once, so
// that many calls to few numbers ask the address book once per number.
class ChargeNameLookup {
 public:
  // Without an address book (nullptr or not open) no number has a name.
  explicit ChargeNameLookup(AddressTable* addresses) : addresses_(addresses) {}

  // Notes a number; returns its place among the distinct numbers noted.
  std::uint32_t Add(const std::string& number);
  // The designation for each place, "" where no address matches.
  std::vector<std::string> LookUp();

 private:
  // The record number of the matching address for each number, -1 for none.
  std::vector<long> FindAddresses();

  AddressTable* addresses_;
  std::unordered_map<std::string, std::uint32_t> places_;
  std::vector<std::string> numbers_;
};

}  // namespace lumo
