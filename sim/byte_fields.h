#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::sim {

// Little-endian numbers and fixed-width 8-bit text fields of the device's
// tables and messages. Callers pass the field's address inside a buffer whose
// size they checked.
void PutU16(std::uint8_t* at, std::uint16_t value);
void PutU32(std::uint8_t* at, std::uint32_t value);
std::uint16_t GetU16(const std::uint8_t* at);
std::uint32_t GetU32(const std::uint8_t* at);

// Writes text into a field of width bytes, zero-filled behind it; a text of
// width bytes or more fills the field without terminator (cut at width).
void PutText(std::uint8_t* field, std::size_t width, std::string_view text);
// The text of a field: up to its first zero byte or its full width.
std::string GetText(const std::uint8_t* field, std::size_t width);

}  // namespace lumo::sim
