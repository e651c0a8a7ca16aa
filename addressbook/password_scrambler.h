#pragma once

#include <string>
#include <string_view>

namespace lumo {

// The scrambling of the stored password: writing reverses the bytes (in the
// file's code page), then replaces code c at position i of the reversed text
// by 32 + ((c + K + S * i) mod 224). Reading is the exact inverse on codes
// 32..255, which therefore come back unchanged; lower codes come back + 224.
class PasswordScrambler {
 public:
  // A scrambled code of 32 at the end of the stored text would be taken for
  // the field's blank fill and lost. With K = 193 and S = 1 the one code that
  // becomes 32 at position i is 255 - i, so only the rare symbols 244..255 of
  // code page 850 (pilcrow to no-break space) can be lost, and only as the
  // first character of a password of 256 - code characters.
  static constexpr int kOffset = 193;  // K
  static constexpr int kStep = 1;      // S

  static std::string Scramble(std::string_view clear);
  static std::string Unscramble(std::string_view stored);
};

}  // namespace lumo
