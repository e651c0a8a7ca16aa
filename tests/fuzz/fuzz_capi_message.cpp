// Any bytes from the library: decoding stays inside them, and what decodes
// goes through the device client's handlers without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "capi/capi_message_codec.h"
#include "capi/device_capi_client.h"

namespace {

class ExposedClient final : public lumo::DeviceCapiClient {
 public:
  ~ExposedClient() override { ShutdownForced(); }
  int Handle(const lumo::CapiMessage& message) {
    lumo::CapiOutcome outcome;
    return OnMessage(message, &outcome);
  }

 protected:
  int OnTransparentData(const std::uint8_t* data, std::size_t length) override {
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum = sum + data[i];
    return -1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ExposedClient client;                         // not loaded: its responses fail quietly
  std::vector<std::uint8_t> exact(data, data + size);  // lets the sanitizer see overreads
  lumo::CapiMessage message;
  if (lumo::CapiMessageCodec::Decode(exact.data(), exact.size(), &message) !=
      lumo::CapiMessageCodec::DecodeStatus::kOk) {
    return 0;
  }
  std::vector<std::uint8_t> again(lumo::CapiMessageCodec::kBufferSize);
  again.resize(lumo::CapiMessageCodec::Encode(message, again.data(), again.size()));
  lumo::CapiMessage twice;
  if (!again.empty() && lumo::CapiMessageCodec::Decode(again.data(), again.size(), &twice) !=
                            lumo::CapiMessageCodec::DecodeStatus::kOk) {
    std::abort();  // what we encode we must be able to read
  }
  client.Handle(message);
  return 0;
}
