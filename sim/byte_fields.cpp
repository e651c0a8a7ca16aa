/*
 * Converts numbers and text to and from their byte layout, shifting bytes explicitly so that the
 * result does not depend on the host's byte order.
 */
#include "sim/byte_fields.h"

#include <algorithm>
#include <cstring>

namespace lumo::sim {

void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::uint16_t GetU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  // Starts at the highest byte: 78 56 34 12 gives 0x12345678.
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

void PutText(std::uint8_t* field, std::size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string GetText(const std::uint8_t* field, std::size_t width) {
  // Without a zero byte std::find returns the field's end, so the full width becomes the text.
  const std::uint8_t* end = std::find(field, field + width, 0);
  return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

}  // namespace lumo::sim
