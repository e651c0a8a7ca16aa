#include "platform/registry/registry_names.h"

namespace lumo {

namespace {

unsigned char FoldByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  // Windows-1252: À..Þ fold to à..þ except the multiplication sign 0xD7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:
      return 0x9A;  // Š
    case 0x8C:
      return 0x9C;  // Œ
    case 0x8E:
      return 0x9E;  // Ž
    case 0x9F:
      return 0xFF;  // Ÿ
    default:
      return c;
  }
}

}  // namespace

std::string FoldRegistryName(std::string_view windows1252) {
  std::string folded(windows1252);
  for (char& c : folded) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return folded;
}

bool IsStorableRegistryName(std::string_view windows1252) {
  return windows1252.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace lumo
