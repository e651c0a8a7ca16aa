/*
 * Converts between the UTF-8 strings callers pass and the Windows-1252 bytes a value stores: the
 * factories encode on the way in, the text getters decode on the way out. Numbers are split and
 * joined byte by byte, so their stored order does not depend on the host.
 */
#include "platform/registry/registry_value.h"

#include <algorithm>

#include "platform/code_page.h"

namespace lumo {

std::string RegistryValue::NameUtf8() const {
  return ToUtf8(name, CodePage::Cp1252);
}

std::string RegistryValue::TextUtf8() const {
  auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return ToUtf8(std::string(data.begin(), end), CodePage::Cp1252);
}

std::uint32_t RegistryValue::FirstDword() const {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i) {
    // Bytes 78 56 34 12 give 0x12345678, and data of just 01 02 give 0x0201.
    value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  }
  return value;
}

RegistryValue RegistryValue::String(std::string_view nameUtf8, std::string_view textUtf8) {
  std::string bytes = FromUtf8(textUtf8, CodePage::Cp1252);
  RegistryValue value{FromUtf8(nameUtf8, CodePage::Cp1252), kRegSz, {bytes.begin(), bytes.end()}};
  value.data.push_back(0);
  return value;
}

RegistryValue RegistryValue::Dword(std::string_view nameUtf8, std::uint32_t number) {
  RegistryValue value{FromUtf8(nameUtf8, CodePage::Cp1252), kRegDword, {}};
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  return value;
}

RegistryValue RegistryValue::Binary(std::string_view nameUtf8, std::vector<std::uint8_t> bytes) {
  return RegistryValue{FromUtf8(nameUtf8, CodePage::Cp1252), kRegBinary, std::move(bytes)};
}

}  // namespace lumo
