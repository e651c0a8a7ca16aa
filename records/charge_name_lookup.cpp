/*
 * Turns the numbers of many calls into address book designations with one search per distinct
 * number. The place Add returns is also the index into LookUp's result, so callers note all
 * numbers first and look up afterwards.
 */
#include "records/charge_name_lookup.h"

#include "addressbook/address_table.h"

namespace lumo {

std::uint32_t ChargeNameLookup::Add(const std::string& number) {
  // The size before the push is the new number's place: noting A, B, A returns 0, 1, 0.
  auto [place, added] = places_.try_emplace(number, static_cast<std::uint32_t>(numbers_.size()));
  if (added) numbers_.push_back(number);
  return place->second;
}

std::vector<long> ChargeNameLookup::FindAddresses() {
  // The only place that searches the address book for the charge records.
  constexpr int kBothNumbers = AddressTable::kMatchTelephone | AddressTable::kMatchFax;
  std::vector<long> found;
  found.reserve(numbers_.size());
  for (const std::string& number : numbers_) {
    found.push_back(addresses_->FindNumber(number, kBothNumbers));
  }
  return found;
}

std::vector<std::string> ChargeNameLookup::LookUp() {
  std::vector<std::string> names(numbers_.size());
  // The vector already has one empty name per place, so callers can index it even without an
  // address book.
  if (addresses_ == nullptr || !addresses_->IsOpen()) return names;
  const std::vector<long> found = FindAddresses();
  AddressRecord address;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (found[i] > 0 && addresses_->Read(found[i], address)) {
      names[i] = address[AddressRecord::kDesignation];
    }
  }
  return names;
}

}  // namespace lumo
