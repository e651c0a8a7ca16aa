#pragma once

#include <ostream>

#include "addressbook/address_record.h"

namespace lumo {

// Failures show the texts of a record, not its bytes.
inline void PrintTo(const AddressRecord& record, std::ostream* out) {
  *out << "{";
  for (int slot = 0; slot < AddressRecord::kSlotCount; ++slot) {
    if (!record.At(slot).empty()) *out << " " << slot << ":\"" << record.At(slot) << "\"";
  }
  *out << " }";
}

}  // namespace lumo
