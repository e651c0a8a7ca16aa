#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo {

// Plain containers of what the command set exchanges with the telephone
// system. The configuration model, the speed dial directory and the charge
// overview adapt to these; texts are UTF-8.

inline constexpr int kExtensionCount = 4;

// One 32-bit value per extension, extension 1 first.
using ExtensionValues = std::array<std::uint32_t, kExtensionCount>;

// MSNs of the four extensions: slot 0 is the extension's main MSN, slots 1 and
// 2 its further MSNs; each at most 20 device characters.
struct MsnTable {
  static constexpr std::size_t kSlots = 3;
  static constexpr std::size_t kNumberWidth = 20;
  static constexpr std::size_t kWireSize = kExtensionCount * kSlots * kNumberWidth;  // 240
  std::array<std::array<std::string, kSlots>, kExtensionCount> numbers;
};

// The speed dial directory of the device: 40 entries of 20 bytes.
struct SpeedDialList {
  static constexpr std::size_t kEntries = 40;
  static constexpr std::size_t kEntryWidth = 20;
  static constexpr std::size_t kWireSize = kEntries * kEntryWidth;  // 800
  // Entry i as text; empty when the device marks the entry empty (first byte 0xFF).
  std::array<std::string, kEntries> numbers;
  // The 800 bytes as the device sent them.
  std::array<std::uint8_t, kWireSize> raw{};
};

// Call diversion over the second B channel: per extension a mode byte and a
// number of at most 20 device characters.
struct DiversionTable {
  static constexpr std::size_t kNumberWidth = 20;
  static constexpr std::size_t kWireSize = kExtensionCount * (1 + kNumberWidth);  // 84
  std::array<std::string, kExtensionCount> numbers;
  ExtensionValues modes{};
};

// The four per-extension CLIP/CLIR settings as the configuration model sees
// them (the device keeps the first three arrays inverted).
using ClipClirTable = std::array<ExtensionValues, 4>;

// Charge counters of the device.
struct ChargeCounters {
  unsigned month = 1;    // 1..12
  unsigned year = 1970;  // four digits
  ExtensionValues units{};
  // Row 0: the device's second counter per extension; row m (1..12): month m.
  std::array<ExtensionValues, 13> monthly{};
};

// What Identify reports; absent keys give empty texts ("KoboldQ" for the type).
struct IdentificationInfo {
  std::string version;
  std::string dateTime;  // date, a blank and the time (the time only when given)
  std::string type;
  std::string subtype;
  std::string update;
};

}  // namespace lumo
