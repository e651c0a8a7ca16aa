/*
 * Converts text fields between the device's Windows-1252 bytes and UTF-8, applying every width to
 * the converted bytes.
 */
#include "device_link/device_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/code_page.h"

namespace lumo {

std::string DecodeDeviceText(const std::uint8_t* field, std::size_t width, std::size_t available) {
  std::size_t limit = std::min(width, available);
  if (field == nullptr || limit == 0) return {};
  const auto* chars = reinterpret_cast<const char*>(field);
  std::size_t length = 0;
  while (length < limit && chars[length] != '\0') ++length;
  // The explicit length matters, since a field filled to its width has no terminator.
  return ToUtf8(std::string_view(chars, length), CodePage::Cp1252);
}

void EncodeDeviceText(const std::string& utf8, std::uint8_t* field, std::size_t width) {
  std::memset(field, 0, width);
  std::string bytes = FromUtf8(utf8, CodePage::Cp1252);
  // A text as long as the field overwrites all the zeros and so ends without NUL.
  std::memcpy(field, bytes.data(), std::min(bytes.size(), width));
}

std::size_t DeviceTextLength(const std::string& utf8) {
  return FromUtf8(utf8, CodePage::Cp1252).size();
}

}  // namespace lumo
