#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo {

// One line of text for a device message, as `lumo-cli monitor` prints it.
class DeviceMessageFormatter {
 public:
  static std::string Format(std::uint8_t code, const std::uint8_t* data, std::size_t length);
};

}  // namespace lumo
