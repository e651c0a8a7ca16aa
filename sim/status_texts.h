#pragma once

#include <cstdint>

namespace lumo::sim {

// String ids of the telephone system's status texts (message 0xA1); the
// texts are in resources/strings/device_status.txt.
enum StatusText : std::uint16_t {
  kNoStatusText = 0,
  kIncomingExternalCall = 20050,
  kIncomingInternalCall = 20051,
  kConnected = 20052,
  kCallEnded = 20053,
  kDialling = 20054,
  kCallWaitingText = 20055,
  kExtensionUnplugged = 20056,
  kExtensionPlugged = 20057,
  kIncomingGroupCall = 20058,
};

}  // namespace lumo::sim
