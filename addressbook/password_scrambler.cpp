/*
 * Shifts each byte by an amount that grows with its position, over text reversed first; the way
 * back undoes the shift, then the reversal.
 */
#include "addressbook/password_scrambler.h"

#include <algorithm>

namespace lumo {

namespace {

constexpr int kRange = 224;

// C++ remainders keep the sign of the dividend, so negatives are lifted into 0..223: unscrambling
// 66 at position 0 gives -191, then 33, then 'A' (65).
int Mod(int value) {
  int m = value % kRange;
  return m < 0 ? m + kRange : m;
}

}  // namespace

std::string PasswordScrambler::Scramble(std::string_view clear) {
  std::string out(clear.rbegin(), clear.rend());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(32 + Mod(c + kOffset + kStep * static_cast<int>(i % kRange)));
  }
  return out;
}

std::string PasswordScrambler::Unscramble(std::string_view stored) {
  std::string out(stored);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int s = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(32 + Mod(s - 64 - kOffset - kStep * static_cast<int>(i % kRange)));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace lumo
