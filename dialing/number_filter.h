#pragma once

#include <cstddef>
#include <string>

namespace lumo {

// A filtered number keeps at most this many characters; further ones are dropped.
inline constexpr std::size_t kMaxFilteredNumberLength = 29;

// Filter modes. Digits only: the address search, the call notification and the speed
// dials. Dialing: digits, '#' and '*'; the first '+' becomes the international prefix.
inline constexpr int kFilterDigits = 0;
inline constexpr int kFilterDialing = 3;

// Comparison modes.
inline constexpr int kCompareWithAreaCode = 1;  // equal, or equal once the prefix is put in front
inline constexpr int kCompareFinalPart = 2;     // equal, or the shorter ends the longer

// Filters a typed number. Mode 3 replaces the first '+' with the international prefix of
// the system's locale (SystemInternationalPrefix()) and drops any later '+'. Any mode
// other than 3 filters as mode 0.
std::string FilterNumber(const std::string& text, int mode);
// The same with an explicit international prefix (empty drops the '+').
std::string FilterNumber(const std::string& text, int mode, const std::string& internationalPrefix);

// Compares two numbers. Mode 1: a equals b; or a does not begin with prefix and
// prefix + a (cut to 29 characters) equals b; or the same the other way round.
// Mode 2: a equals b; or b is longer than 2 characters and the shorter of the two is a
// final part of the longer. Any other mode compares for equality.
bool CompareNumbers(const std::string& a, const std::string& b, int mode,
                    const std::string& prefix = std::string());

}  // namespace lumo
