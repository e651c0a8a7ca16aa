#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "device_link/frame_codec.h"
#include "platform/clock.h"
#include "sim/sim_device.h"

namespace lumo::sim::test {

// The PC's side of a SimDevice in the same process: it frames requests with
// the real codec, decodes everything the device sends and keeps the frames in
// arrival order. With autoAck it acknowledges every device message (except the
// restart report) from inside the device's write, as a link's reader would,
// so that no message is resent. Waits use the program clock.
class PcPeer {
 public:
  struct Frame {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;
    Clock::TimePoint at;  // logical arrival time
  };
  // Upper bound of every wait for a frame (logical).
  static constexpr Clock::Duration kPatience{300000};

  explicit PcPeer(SimDevice& device, bool autoAck = false);
  ~PcPeer();
  PcPeer(const PcPeer&) = delete;
  PcPeer& operator=(const PcPeer&) = delete;

  static std::vector<std::uint8_t> FrameBytes(std::uint8_t code,
                                              const std::vector<std::uint8_t>& data = {});
  void Send(std::uint8_t code, const std::vector<std::uint8_t>& data = {});
  void SendBytes(const std::vector<std::uint8_t>& bytes);
  void Ack(std::uint8_t messageCode, std::uint8_t status = 0);

  // Sends a request and returns its reply (code | 0x40); other frames stay queued.
  std::optional<Frame> Request(std::uint8_t code, const std::vector<std::uint8_t>& data = {},
                               Clock::Duration patience = kPatience);
  // The next frame, or the first one with the code (earlier ones stay queued).
  std::optional<Frame> Next(Clock::Duration patience = kPatience);
  std::optional<Frame> NextWith(std::uint8_t code, Clock::Duration patience = kPatience);
  // True when no frame arrives within the logical duration.
  bool QuietFor(Clock::Duration logical);

  int BadFrames() const;
  std::size_t Queued() const;

 private:
  void OnBytes(const std::uint8_t* bytes, std::size_t length);
  std::optional<Frame> Take(std::optional<std::uint8_t> code, Clock::Duration patience);

  SimDevice& device_;
  const bool autoAck_;
  FrameCodec codec_;  // decoder, used inside the device's serialised writes
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Frame> frames_;
  int badFrames_ = 0;
};

}  // namespace lumo::sim::test
