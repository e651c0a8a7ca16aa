/*
 * Turns a device message into one readable line that begins with its code in hex. Format picks the
 * wording by code; DeviceMessageDecoder takes the bytes apart, and where it can return nothing the
 * line says that the message was too short or refused. Codes without a case of their own are shown
 * as a hex dump, so they still give a line. Extensions are indexed from 0 in the decoded data and
 * numbered from 1 in the text.
 */
#include "tools/device_message_formatter.h"

#include <cstdio>

#include "device_link/device_message_decoder.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

std::string Hex(std::uint8_t byte) {
  // Two digits and the closing zero are enough for any byte: 255 gives "FF".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Raw(const std::uint8_t* data, std::size_t length) {
  std::string text;
  // The blank goes before every byte but the first, so the bytes 1 and 171 give "01 AB".
  for (std::size_t i = 0; i < length; ++i) text += (i ? " " : "") + Hex(data[i]);
  return text;
}

std::string ExtensionStatesLine(const std::uint8_t* data, std::size_t length) {
  auto states = DeviceMessageDecoder::DecodeExtensionStates(data, length);
  if (!states) return "extension states, too short";
  std::string line = "extension states:";
  for (int e = 0; e < kExtensionCount; ++e) {
    const auto& s = states->status[e];
    // The first extension with the status values 1, 0 and 2 reads "1=(1,0,2)".
    line += " " + std::to_string(e + 1) + "=(" + std::to_string(s[0]) + "," + std::to_string(s[1]) +
            "," + std::to_string(s[2]) + ")";
    if (!states->names[e].empty()) line += " " + Quoted(states->names[e]);
  }
  return line;
}

std::string StatusTextsLine(const std::uint8_t* data, std::size_t length) {
  auto texts = DeviceMessageDecoder::DecodeStatusTexts(data, length);
  if (!texts) return "status texts, too short";
  std::string line = "status texts:";
  for (int e = 0; e < kExtensionCount; ++e) {
    std::uint16_t id = texts->ids[e];
    line += " " + std::to_string(e + 1) + "=" + std::to_string(id);
    // 0 is not looked up, and an id that the string table lacks stays a bare number.
    if (id != 0) {
      if (auto text = StringTable::Instance().Find(id)) line += " " + Quoted(*text);
    }
  }
  return line;
}

std::string CallWaitingLine(const std::uint8_t* data, std::size_t length) {
  auto states = DeviceMessageDecoder::DecodeCallWaiting(data, length);
  if (!states) return "call waiting, too short";
  std::string line = "call waiting:";
  for (int e = 0; e < kExtensionCount; ++e) {
    line += " " + std::to_string(e + 1) + "=" + std::to_string(states->state[e]);
    // A name that comes with state 0 is left out.
    if (states->state[e] != 0 && !states->names[e].empty()) line += " " + Quoted(states->names[e]);
  }
  return line;
}

std::string ChargeRecordLine(const std::uint8_t* data, std::size_t length) {
  auto charge = DeviceMessageDecoder::DecodeChargeRecord(data, length);
  if (!charge) return "charge record, refused (" + std::to_string(length) + " bytes)";
  char when[64];
  // tm counts years from 1900 and months from 0: tm_year 99 and tm_mon 0 give "1999-01".
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", charge->localTime.tm_year + 1900,
                charge->localTime.tm_mon + 1, charge->localTime.tm_mday, charge->localTime.tm_hour,
                charge->localTime.tm_min);
  return "charge record: extension " + std::to_string(charge->extension + 1) + ", number " +
         Quoted(charge->number) + ", units " + std::to_string(charge->units) + ", duration " +
         std::to_string(charge->duration) + " s, " + when;
}

std::string ExchangeDiversionLine(const std::uint8_t* data, std::size_t length) {
  auto entry = DeviceMessageDecoder::DecodeExchangeDiversion(data, length);
  if (!entry) return "exchange diversion, too short";
  return "exchange diversion: kind " + std::to_string(entry->kind) + ", MSN " + Quoted(entry->msn) +
         ", destination " + Quoted(entry->destination);
}

}  // namespace

std::string DeviceMessageFormatter::Format(std::uint8_t code, const std::uint8_t* data,
                                           std::size_t length) {
  std::string body;
  switch (code) {
    case kDeviceExtensionStates:
      body = ExtensionStatesLine(data, length);
      break;
    case kDeviceStatusTexts:
      body = StatusTextsLine(data, length);
      break;
    case kDeviceCallWaiting:
      body = CallWaitingLine(data, length);
      break;
    case kDeviceChargeRecord:
      body = ChargeRecordLine(data, length);
      break;
    case kDeviceExchangeDiversion:
      body = ExchangeDiversionLine(data, length);
      break;
    case kDeviceRestartReport:
      // The status comes back as a plain number and not as an optional, so this case has no
      // wording for a message that is too short.
      body = "restart report: status " +
             std::to_string(DeviceMessageDecoder::DecodeRestartStatus(data, length));
      break;
    default:
      // With length 0 the dump is empty, but the line still tells the code and "(0 bytes)".
      body = "device message (" + std::to_string(length) + " bytes): " + Raw(data, length);
      break;
  }
  return Hex(code) + " " + body;
}

}  // namespace lumo
