/*
 * Turns the raw bytes of each device message into a plain structure, keeping no state between
 * calls. Each decoder first checks the pointer and the length of the fixed part, then reads
 * numbers from fixed offsets and texts through helpers that stop at the end of the message. The
 * message length also selects the layout: it decides the width of the names and which form of
 * charge record is read. A refused message yields an empty optional, whereas a restart report
 * always yields a status.
 */
#include "device_link/device_message_decoder.h"

#include <array>
#include <string>

#include "device_link/byte_order.h"
#include "device_link/device_date.h"
#include "device_link/device_text.h"

namespace lumo {

namespace {

// Bytes of a field at offset that the message really holds.
std::size_t Available(std::size_t length, std::size_t offset) {
  // The comparison must come first because the values are unsigned: length 10 and offset 12 would
  // wrap to a huge count instead of giving 0.
  return offset < length ? length - offset : 0;
}

std::string TextAt(const std::uint8_t* data, std::size_t length, std::size_t offset,
                   std::size_t width) {
  std::size_t available = Available(length, offset);
  return available == 0 ? std::string() : DecodeDeviceText(data + offset, width, available);
}

// The four names that follow the head of an extension state or call-waiting
// message, each in a field of width characters.
std::array<std::string, kExtensionCount> NamesAfter(const std::uint8_t* data, std::size_t length,
                                                    std::size_t head, std::size_t width) {
  std::array<std::string, kExtensionCount> names;
  // With head 12 and width 20 the last name covers bytes 72 to 91, the end of a 92-byte message.
  // In a 50-byte message with width 32 the second name has 6 bytes left and the last two are
  // empty.
  for (int e = 0; e < kExtensionCount; ++e)
    names[e] = TextAt(data, length, head + e * width, width);
  return names;
}

// Where the fields of the two charge record forms lie.
struct ChargeLayout {
  // The number starts at byte 1, behind the extension, so units lies at 1 + numberWidth. Three
  // 16-bit values and five date bytes follow: in the short form 21, 23, 25 and 27 to 31, which
  // makes 32 bytes.
  std::size_t numberWidth;
  std::size_t units;
  std::size_t duration;
  std::size_t thirdValue;
  std::size_t date;  // year, month, day, hour, minute
  std::size_t length;
};
constexpr ChargeLayout kShortCharge{20, 21, 23, 25, 27, 32};
constexpr ChargeLayout kLongCharge{32, 33, 35, 37, 39, 44};

std::tm DeviceLocalTime(const std::uint8_t* date) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, hence the two subtractions.
  time.tm_year = static_cast<int>(DeviceYear(date[0])) - 1900;
  time.tm_mon = static_cast<int>(ClampToRange(date[1], 1, 12)) - 1;
  time.tm_mday = static_cast<int>(ClampToRange(date[2], 1, 31));
  time.tm_hour = static_cast<int>(ClampToRange(date[3], 0, 23));
  time.tm_min = static_cast<int>(ClampToRange(date[4], 0, 59));
  time.tm_sec = 0;
  // A negative value leaves it to mktime to find out whether summer time applies.
  time.tm_isdst = -1;
  return time;
}

}  // namespace

std::optional<ExtensionStates> DeviceMessageDecoder::DecodeExtensionStates(const std::uint8_t* data,
                                                                           std::size_t length) {
  constexpr std::size_t kHead = 12;
  if (data == nullptr || length < kHead) return std::nullopt;
  ExtensionStates states;
  for (int e = 0; e < kExtensionCount; ++e) {
    // The status bytes are grouped by kind, not by extension: extension 2 has its three at 2, 6
    // and 10.
    for (int b = 0; b < 3; ++b) states.status[e][b] = data[4 * b + e];
  }
  states.names = NamesAfter(data, length, kHead, NameWidth(length));
  return states;
}

std::optional<StatusTexts> DeviceMessageDecoder::DecodeStatusTexts(const std::uint8_t* data,
                                                                   std::size_t length) {
  if (data == nullptr || length < 2 * kExtensionCount) return std::nullopt;
  StatusTexts texts;
  for (int e = 0; e < kExtensionCount; ++e) texts.ids[e] = ReadLe16(data + 2 * e);
  return texts;
}

std::optional<CallWaitingStates> DeviceMessageDecoder::DecodeCallWaiting(const std::uint8_t* data,
                                                                         std::size_t length) {
  constexpr std::size_t kHead = 4;
  if (data == nullptr || length < kHead) return std::nullopt;
  CallWaitingStates states;
  for (int e = 0; e < kExtensionCount; ++e) states.state[e] = data[e];
  // In a 92-byte message the names end at byte 83 and the last 8 bytes are not read.
  states.names = NamesAfter(data, length, kHead, CallWaitingNameWidth(length));
  return states;
}

std::optional<ReportedCharge> DeviceMessageDecoder::DecodeChargeRecord(const std::uint8_t* data,
                                                                       std::size_t length) {
  // Only exactly 32 bytes select the short form. Every other length is measured against the long
  // one, so 33 to 43 bytes are refused and bytes beyond 44 are ignored.
  const ChargeLayout& layout = length == kShortCharge.length ? kShortCharge : kLongCharge;
  if (data == nullptr || length < layout.length) return std::nullopt;
  // A record for an extension that does not exist cannot be booked anywhere.
  if (data[0] >= kExtensionCount) return std::nullopt;
  ReportedCharge charge;
  charge.extension = data[0];
  charge.number = DecodeDeviceText(data + 1, layout.numberWidth);
  charge.units = ReadLe16(data + layout.units);
  charge.duration = ReadLe16(data + layout.duration);
  charge.thirdValue = ReadLe16(data + layout.thirdValue);
  charge.localTime = DeviceLocalTime(data + layout.date);
  // mktime rewrites its argument: 31 April becomes 1 May, and the weekday is filled in. Storing
  // the result back keeps localTime and time in agreement.
  std::tm normalised = charge.localTime;
  charge.time = std::mktime(&normalised);
  charge.localTime = normalised;
  return charge;
}

std::optional<ExchangeDiversionEntry> DeviceMessageDecoder::DecodeExchangeDiversion(
    const std::uint8_t* data, std::size_t length) {
  constexpr std::size_t kMsn = 2;
  constexpr std::size_t kDestination = 23;
  constexpr std::size_t kTextWidth = 21;
  // Only the two leading bytes are required; a text that starts beyond the end is returned empty.
  if (data == nullptr || length < kMsn) return std::nullopt;
  ExchangeDiversionEntry entry;
  entry.kind = data[0];
  entry.byte1 = data[1];
  entry.msn = TextAt(data, length, kMsn, kTextWidth);
  entry.destination = TextAt(data, length, kDestination, kTextWidth);
  return entry;
}

std::uint8_t DeviceMessageDecoder::DecodeRestartStatus(const std::uint8_t* data,
                                                       std::size_t length) {
  return (data != nullptr && length > 0) ? data[0] : 0xFF;
}

}  // namespace lumo
