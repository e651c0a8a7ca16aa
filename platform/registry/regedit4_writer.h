#pragma once

#include <string>

namespace lumo {

class RegistryStore;

// Writes a store as a REGEDIT4 text in the form the registry editor exports:
// "REGEDIT4", a blank line, then each key in order of creation with its values
// in order and a blank line after it, CR LF line ends, Windows-1252.
// Texts are quoted with "\\" and "\"" escapes; dword: for REG_DWORD; hex: for
// REG_BINARY; hex(N): for every other type and for data the short forms cannot
// hold exactly (a REG_SZ without its terminator or with a line break inside, a
// REG_DWORD that is not 4 bytes long). Hex lists wrap before column 80.
// Reading the text back gives the same store.
class Regedit4Writer {
 public:
  static std::string Write(const RegistryStore& store);
};

}  // namespace lumo
