#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "device_link/device_messages.h"

namespace lumo {

// Decodes the data of device messages (after the address and code bytes).
// Never reads past the end of a message: a message too short for its fixed
// head gives nothing; names and texts that are cut short by the message's end
// are taken as far as they go, and a name without terminator is cut at its
// field's width.
class DeviceMessageDecoder {
 public:
  // 0xA0: 12 status bytes, then 4 names of 20 characters when the data is 92
  // bytes long, else of 32.
  static std::optional<ExtensionStates> DecodeExtensionStates(const std::uint8_t* data,
                                                              std::size_t length);
  // 0xA1: 4 x 16-bit string ids.
  static std::optional<StatusTexts> DecodeStatusTexts(const std::uint8_t* data, std::size_t length);
  // 0xA2: 4 bytes, then the names from byte 4 on: 20 characters each when the
  // data is 92 bytes long (as for 0xA0) or 84 (exactly four such names), else 32.
  static std::optional<CallWaitingStates> DecodeCallWaiting(const std::uint8_t* data,
                                                            std::size_t length);
  // 0xA3: the 32-byte form, or the long form of 44 bytes. A record without all
  // its values is refused rather than entered with invented ones.
  static std::optional<ReportedCharge> DecodeChargeRecord(const std::uint8_t* data,
                                                          std::size_t length);
  // 0xA5: kind, byte 1, MSN (21 bytes at 2), destination (21 bytes at 23).
  static std::optional<ExchangeDiversionEntry> DecodeExchangeDiversion(const std::uint8_t* data,
                                                                       std::size_t length);
  // 0xB0: the restart status; a report without it counts as a faulty restart.
  static std::uint8_t DecodeRestartStatus(const std::uint8_t* data, std::size_t length);

  // Width of the names in 0xA0 for a message of this data length.
  static std::size_t NameWidth(std::size_t length) { return length == 92 ? 20 : 32; }
  // Width of the names in 0xA2. Four 20-character names after the 4-byte head
  // make 84 bytes: read as 32-character names they would be taken from the
  // middle of their neighbours.
  static std::size_t CallWaitingNameWidth(std::size_t length) {
    return length == 84 || length == 92 ? 20 : 32;
  }
};

}  // namespace lumo
