#pragma once

#include <array>
#include <string>

namespace lumo {

// One address: eighteen texts (UTF-8) in slot order. A new record has all
// texts empty. Callers create and own records; the address table copies from
// and into them.
class AddressRecord {
 public:
  enum Slot : int {
    kDesignation = 0,
    kCompany = 1,
    kDepartment = 2,
    kSurname = 3,
    kFirstName = 4,
    kStreet = 5,
    kPostalCode = 6,
    kPlace = 7,
    kTelephone = 8,
    kFax = 9,
    kComment = 10,
    kTerminalNumber = 11,
    kTransferNumber = 12,
    kUser = 13,
    kPassword = 14,
    kTransferProtocol = 15,  // "E" Eurofile, "A" Vexio
    kTerminalMode = 16,
    kNotes = 17,
  };
  static constexpr int kSlotCount = 18;

  std::string& operator[](Slot slot) { return texts_[slot]; }
  const std::string& operator[](Slot slot) const { return texts_[slot]; }
  std::string& At(int slot) { return texts_.at(static_cast<std::size_t>(slot)); }
  const std::string& At(int slot) const { return texts_.at(static_cast<std::size_t>(slot)); }

  void Clear() { texts_.fill(std::string()); }
  bool operator==(const AddressRecord&) const = default;

 private:
  std::array<std::string, kSlotCount> texts_;
};

}  // namespace lumo
