#pragma once

#include <cstdint>

namespace lumo {

// The device counts years with two digits: 0..37 are 2000..2037, 70..255 are
// 1970..2155 and the unused 38..69 fall back to 1970.
inline unsigned DeviceYear(std::uint8_t twoDigits) {
  if (twoDigits <= 37) return 2000u + twoDigits;
  if (twoDigits >= 70) return 1900u + twoDigits;
  return 1970;
}

inline unsigned ClampToRange(unsigned value, unsigned low, unsigned high) {
  return value < low ? low : (value > high ? high : value);
}

}  // namespace lumo
