#pragma once

#include <cstdint>

#include "resources/string_ids.h"

namespace lumo::sim {

// The telephone system names its status texts (message 0xA1) by the string
// ids of their texts, StringId::kDeviceStatus...; 0 is no text.
inline constexpr std::uint16_t kNoStatusText = 0;
constexpr std::uint16_t StatusTextCode(StringId text) {
  return static_cast<std::uint16_t>(text);
}

}  // namespace lumo::sim
