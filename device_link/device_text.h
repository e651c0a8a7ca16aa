#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo {

// Texts on the wire are Windows-1252 characters in fixed-width fields: NUL-
// terminated when shorter than the field, unterminated when they fill it, and
// zero-filled behind the text when the PC writes them. Inside the program they
// are UTF-8. Widths are counted in the device's bytes.

// Reads a field of at most width bytes, of which only available exist (a short
// message never makes us read past its end).
std::string DecodeDeviceText(const std::uint8_t* field, std::size_t width, std::size_t available);
inline std::string DecodeDeviceText(const std::uint8_t* field, std::size_t width) {
  return DecodeDeviceText(field, width, width);
}

// Writes text into a field of width bytes: converted, cut at the field's width
// and zero-filled behind it.
void EncodeDeviceText(const std::string& utf8, std::uint8_t* field, std::size_t width);

// Length of the text in the device's code page (bytes on the wire).
std::size_t DeviceTextLength(const std::string& utf8);

}  // namespace lumo
