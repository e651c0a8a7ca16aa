#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "device_link/device_data.h"

namespace lumo {

// Codes of the messages the telephone system sends by itself.
enum DeviceMessageCode : std::uint8_t {
  kDeviceExtensionStates = 0xA0,
  kDeviceStatusTexts = 0xA1,
  kDeviceCallWaiting = 0xA2,
  kDeviceChargeRecord = 0xA3,
  kDeviceUnused = 0xA4,
  kDeviceExchangeDiversion = 0xA5,
  kDeviceRestartReport = 0xB0,
};

// 0xA0: three status bytes and the last name or number per extension.
struct ExtensionStates {
  std::array<std::array<std::uint8_t, 3>, kExtensionCount> status{};
  std::array<std::string, kExtensionCount> names;
};

// 0xA1: a string id per extension (0 = no text).
struct StatusTexts {
  std::array<std::uint16_t, kExtensionCount> ids{};
};

// 0xA2: the call-waiting byte and a name or number per extension.
struct CallWaitingStates {
  std::array<std::uint8_t, kExtensionCount> state{};
  std::array<std::string, kExtensionCount> names;
};

// 0xA3: the charge record of a finished call.
struct ReportedCharge {
  int extension = 0;  // 0..3
  std::string number;
  std::uint16_t units = 0;
  std::uint16_t duration = 0;  // seconds
  std::uint16_t thirdValue = 0;
  std::tm localTime{};   // seconds 0
  std::time_t time = 0;  // localTime as calendar time
};

// 0xA5: a diversion kept in the exchange.
struct ExchangeDiversionEntry {
  std::uint8_t kind = 0;  // 0 unconditional, 1 on busy, 2 on no reply
  std::uint8_t byte1 = 0;
  std::string msn;
  std::string destination;
};

}  // namespace lumo
