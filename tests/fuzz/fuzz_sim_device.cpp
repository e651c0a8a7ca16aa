// Feeds the simulated device arbitrary bytes from the PC: once as they are
// (framing, FCS, escapes) and once wrapped in a valid frame, so that every
// request handler meets arbitrary request data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "device_link/frame_codec.h"
#include "sim/sim_device.h"

namespace {

lumo::sim::SimDevice& Device() {
  static lumo::sim::SimDevice* device = [] {
    lumo::sim::SimOptions options;
    options.restartPause = options.storeDuration = options.selfTestDuration = options.liftDelay =
        options.answerDelay = options.diversionReportPause = lumo::Clock::Duration(0);
    options.messageSends = 1;
    options.fixedDate = lumo::sim::DeviceDate{2024, 5, 1, 12, 0};
    auto* d = new lumo::sim::SimDevice(options);
    d->SetOutput([](const std::uint8_t*, std::size_t) {});
    return d;
  }();
  return *device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumo::sim::SimDevice& device = Device();
  device.Receive(data, size);
  if (size >= 1) {
    lumo::FrameCodec codec;
    const std::uint8_t* frame = nullptr;
    std::size_t length = 0;
    if (codec.BuildFrame(0xFF, data[0], data + 1, size - 1, &frame, &length)) {
      device.Receive(frame, length);
    }
  }
  lumo::sim::SimConfig::FromImage(data, size);
  return 0;
}
