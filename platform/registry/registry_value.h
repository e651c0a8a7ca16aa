#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// Registry value types, numbered as in the Windows registry (hex(N) in a REGEDIT4 file).
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// One value as the registry keeps it. The name and the bytes of a text are
// Windows-1252, exactly as the REGEDIT4 file holds them, so that whatever was
// read is written back unchanged; REG_SZ data carry their terminating zero.
struct RegistryValue {
  std::string name;  // empty: the key's default value ("@" in the file)
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;

  std::string NameUtf8() const;
  // The data as text: the bytes up to the first zero byte, converted to UTF-8.
  std::string TextUtf8() const;
  // The first four data bytes, little-endian; missing bytes count as zero.
  std::uint32_t FirstDword() const;

  // A REG_SZ value holding the text converted to Windows-1252, with its terminator.
  static RegistryValue String(std::string_view nameUtf8, std::string_view textUtf8);
  static RegistryValue Dword(std::string_view nameUtf8, std::uint32_t value);
  static RegistryValue Binary(std::string_view nameUtf8, std::vector<std::uint8_t> bytes);

  bool operator==(const RegistryValue&) const = default;
};

}  // namespace lumo
