// Feeds arbitrary bytes through the frame decoder and the link's reply router
// (replies, device messages and their handling on the indication thread), and
// straight into the reply decoders, the device message decoders and the
// identification parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device_link/device_link.h"
#include "device_link/device_message_decoder.h"
#include "device_link/identification_parser.h"
#include "device_link/reply_decoder.h"

namespace {

lumo::DeviceLink& Link() {
  // Never opened: acknowledgements to a closed port are dropped with a trace
  // line, so every input runs the decoders and the routing alone.
  static lumo::DeviceLink* link = [] {
    auto* created = new lumo::DeviceLink(1, 19200, 1, lumo::UiServices{});
    created->IndicationThread().Start();
    return created;
  }();
  return *link;
}

void DecodeDirectly(const std::uint8_t* data, std::size_t size) {
  using lumo::DeviceMessageDecoder;
  DeviceMessageDecoder::DecodeExtensionStates(data, size);
  DeviceMessageDecoder::DecodeStatusTexts(data, size);
  DeviceMessageDecoder::DecodeCallWaiting(data, size);
  DeviceMessageDecoder::DecodeChargeRecord(data, size);
  DeviceMessageDecoder::DecodeExchangeDiversion(data, size);
  DeviceMessageDecoder::DecodeRestartStatus(data, size);
  std::vector<std::uint8_t> reply;
  for (std::uint8_t code = 0x40; code <= 0x4D; ++code) {
    lumo::ReplyDecoder::DecodeRead(code, data, size, &reply);
  }
  lumo::ReplyDecoder::DecodeWrite(data, size);
  lumo::IdentificationFields fields;
  lumo::ParseIdentification(std::string(reinterpret_cast<const char*>(data), size), fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumo::DeviceLink& link = Link();
  std::uint8_t code = 0;
  std::vector<std::uint8_t> reply;
  for (std::size_t i = 0; i < size; ++i) link.OnByte(data[i], &code, &reply);
  DecodeDirectly(data, size);
  link.IndicationThread().WaitIdle(lumo::Clock::Duration(1000));
  return 0;
}
