#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device_link/device_data.h"

namespace lumo {

// The 240 bytes of the MSN commands (0x01 and 0x81): for extension e three
// fields of 20 bytes at 60 e, 60 e + 20 and 60 e + 40, each NUL-terminated when
// shorter than its field and zero-filled behind the text.
using MsnBlock = std::array<std::uint8_t, MsnTable::kWireSize>;

// The offset of field e,k in the block (and in the settings' MSN table, which
// keeps the same bytes).
constexpr std::size_t MsnFieldOffset(std::size_t extension, std::size_t slot) {
  return (extension * MsnTable::kSlots + slot) * MsnTable::kNumberWidth;
}

// The one conversion between the block and the link's MSN strings: each field
// through the device text codec (Windows-1252, cut at 20 bytes). Bytes behind
// a field's terminator have no string form and are not kept.
MsnBlock ToMsnBlock(const MsnTable& table);
MsnTable FromMsnBlock(std::span<const std::uint8_t, MsnTable::kWireSize> block);

}  // namespace lumo
