#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_options.h"

namespace lumo::sim {

// Codes of the messages the telephone system sends of its own accord.
inline constexpr std::uint8_t kExtensionStateMessage = 0xA0;
inline constexpr std::uint8_t kStatusTextMessage = 0xA1;
inline constexpr std::uint8_t kCallWaitingMessage = 0xA2;
inline constexpr std::uint8_t kChargeRecordMessage = 0xA3;
inline constexpr std::uint8_t kExchangeDiversionMessage = 0xA5;
inline constexpr std::uint8_t kRestartMessage = 0xB0;

inline constexpr std::size_t kShortNameWidth = 20;
inline constexpr std::size_t kLongNameWidth = 32;

// The three status bytes of one extension and the name (caller or dialled
// number, 8-bit text) shown with them.
struct ExtensionStatus {
  std::uint8_t status1 = 0;
  std::uint8_t status2 = 0;
  std::uint8_t status3 = 0;
  std::string name;

  bool operator==(const ExtensionStatus&) const = default;
};

// 0xA0: bytes 0..3 status byte 1, 4..7 status byte 2, 8..11 status byte 3 of
// extensions 1..4, then four names: 92 bytes with 20-character names, 140 with
// 32-character names.
std::vector<std::uint8_t> ExtensionStateData(const std::array<ExtensionStatus, 4>& extensions,
                                             bool longNames);

// 0xA1: four 16-bit string ids, 0 = no text for that extension.
std::vector<std::uint8_t> StatusTextData(const std::array<std::uint16_t, 4>& ids);

// 0xA2: bytes 0..3 the call-waiting byte per extension, names from byte 4 on.
// The 20-character form is sent 92 bytes long (8 reserved zero bytes behind
// the names), the length by which the PC tells it from the 32-character form
// (132 bytes).
std::vector<std::uint8_t> CallWaitingData(const std::array<std::uint8_t, 4>& waiting,
                                          const std::array<std::string, 4>& names, bool longNames);

// A finished call as the charge record 0xA3 reports it.
struct ChargeRecord {
  int extension = 0;
  std::string number;
  std::uint16_t units = 0;
  std::uint16_t seconds = 0;
  DeviceDate date;
};

// 0xA3, 32-byte form: extension 0, number 1..20, units 21, seconds 23, a third
// value 25 (0), year (two digits), month, day, hour, minute 27..31. The long
// form (44 bytes) has a 32-character number and everything behind it 12 bytes
// later.
std::vector<std::uint8_t> ChargeRecordData(const ChargeRecord& record, bool longForm);

// 0xA5, 44 bytes: kind (0 unconditional, 1 on busy, 2 on no reply), 0, MSN
// (21 bytes), destination (21 bytes).
std::vector<std::uint8_t> ExchangeDiversionData(int kind, std::string_view msn,
                                                std::string_view destination);

}  // namespace lumo::sim
