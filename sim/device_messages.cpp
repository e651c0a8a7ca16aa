/*
 * Builds the data part of the messages the telephone system sends on its own, one function per
 * message kind. Each function allocates the whole fixed length filled with zeros and then writes
 * its fields at computed offsets, so bytes it does not write go out as 0. The functions share no
 * state, and the caller picks the short or long layout by a flag where both exist.
 */
#include "sim/device_messages.h"

#include "sim/byte_fields.h"

namespace lumo::sim {

namespace {
constexpr std::size_t kShortCallWaitingLength = 92;
constexpr std::size_t kDiversionFieldWidth = 21;
}  // namespace

std::vector<std::uint8_t> ExtensionStateData(const std::array<ExtensionStatus, 4>& extensions,
                                             bool longNames) {
  const std::size_t width = longNames ? kLongNameWidth : kShortNameWidth;
  std::vector<std::uint8_t> data(12 + 4 * width, 0);
  for (std::size_t e = 0; e < 4; ++e) {
    data[e] = extensions[e].status1;
    data[4 + e] = extensions[e].status2;
    data[8 + e] = extensions[e].status3;
    // Names follow the 12 status bytes at a fixed stride: the third extension (e = 2) starts at
    // byte 52 with short names and at 76 with long ones.
    PutText(&data[12 + e * width], width, extensions[e].name);
  }
  return data;
}

std::vector<std::uint8_t> StatusTextData(const std::array<std::uint16_t, 4>& ids) {
  std::vector<std::uint8_t> data(8, 0);
  for (std::size_t e = 0; e < 4; ++e) PutU16(&data[2 * e], ids[e]);
  return data;
}

std::vector<std::uint8_t> CallWaitingData(const std::array<std::uint8_t, 4>& waiting,
                                          const std::array<std::string, 4>& names, bool longNames) {
  const std::size_t width = longNames ? kLongNameWidth : kShortNameWidth;
  // The short length is a constant because it exceeds the 4 + 4 * 20 = 84 bytes in use; the long
  // one is exactly 4 + 4 * 32 = 132.
  const std::size_t length = longNames ? 4 + 4 * width : kShortCallWaitingLength;
  std::vector<std::uint8_t> data(length, 0);
  for (std::size_t e = 0; e < 4; ++e) {
    data[e] = waiting[e];
    PutText(&data[4 + e * width], width, names[e]);
  }
  return data;
}

std::vector<std::uint8_t> ChargeRecordData(const ChargeRecord& record, bool longForm) {
  const std::size_t numberWidth = longForm ? 32 : 20;
  const std::size_t values = 1 + numberWidth;  // units, seconds, third value
  // Three 16-bit values take the 6 bytes before the date. With the long number, values is 33,
  // dateAt 39 and the total 44.
  const std::size_t dateAt = values + 6;
  std::vector<std::uint8_t> data(dateAt + 5, 0);
  data[0] = static_cast<std::uint8_t>(record.extension);
  PutText(&data[1], numberWidth, record.number);
  PutU16(&data[values], record.units);
  PutU16(&data[values + 2], record.seconds);
  PutU16(&data[values + 4], 0);
  // The year has a single byte, so the century is dropped: 2024 is sent as 24 and 2000 as 0.
  data[dateAt] = static_cast<std::uint8_t>(record.date.year % 100);
  data[dateAt + 1] = static_cast<std::uint8_t>(record.date.month);
  data[dateAt + 2] = static_cast<std::uint8_t>(record.date.day);
  data[dateAt + 3] = static_cast<std::uint8_t>(record.date.hour);
  data[dateAt + 4] = static_cast<std::uint8_t>(record.date.minute);
  return data;
}

std::vector<std::uint8_t> ExchangeDiversionData(int kind, std::string_view msn,
                                                std::string_view destination) {
  // Two leading bytes and two 21-byte fields give 44; the second byte keeps its zero from here,
  // and the destination starts at byte 23.
  std::vector<std::uint8_t> data(2 + 2 * kDiversionFieldWidth, 0);
  data[0] = static_cast<std::uint8_t>(kind);
  PutText(&data[2], kDiversionFieldWidth, msn);
  PutText(&data[2 + kDiversionFieldWidth], kDiversionFieldWidth, destination);
  return data;
}

}  // namespace lumo::sim
