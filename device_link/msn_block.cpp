/*
 * Converts MSN strings to their fixed byte block and back, with both directions using
 * MsnFieldOffset so that they agree on the layout.
 */
#include "device_link/msn_block.h"

#include "device_link/device_text.h"

namespace lumo {

MsnBlock ToMsnBlock(const MsnTable& table) {
  MsnBlock block{};
  for (int e = 0; e < kExtensionCount; ++e) {
    for (std::size_t k = 0; k < MsnTable::kSlots; ++k) {
      // For extension 2, slot 1 the field starts at (2 * 3 + 1) * 20 = 140.
      EncodeDeviceText(table.numbers[e][k], block.data() + MsnFieldOffset(e, k),
                       MsnTable::kNumberWidth);
    }
  }
  return block;
}

MsnTable FromMsnBlock(std::span<const std::uint8_t, MsnTable::kWireSize> block) {
  MsnTable table;
  for (int e = 0; e < kExtensionCount; ++e) {
    for (std::size_t k = 0; k < MsnTable::kSlots; ++k) {
      table.numbers[e][k] =
          DecodeDeviceText(block.data() + MsnFieldOffset(e, k), MsnTable::kNumberWidth);
    }
  }
  return table;
}

}  // namespace lumo
