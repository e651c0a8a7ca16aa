/*
 * Turns what a simulated device writes into a queue of decoded frames that tests can wait on.
 * Outgoing frames pass through FrameBytes and SendBytes straight into the device's Receive. The
 * device's output comes back through OnBytes, which fills frames_ under mutex_ and wakes the
 * waiters. Request, Next and NextWith all remove their frame from that queue through Take.
 */
#include "tests/sim/pc_peer.h"

#include <algorithm>

namespace lumo::sim::test {

PcPeer::PcPeer(SimDevice& device, bool autoAck) : device_(device), autoAck_(autoAck) {
  device_.SetOutput(
      [this](const std::uint8_t* bytes, std::size_t length) { OnBytes(bytes, length); });
}

// The output callback holds this, so it is detached before the members go. The device must
// therefore outlive the peer.
PcPeer::~PcPeer() {
  device_.SetOutput(nullptr);
}

std::vector<std::uint8_t> PcPeer::FrameBytes(std::uint8_t code,
                                             const std::vector<std::uint8_t>& data) {
  FrameCodec codec;
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  // A frame that the codec can't build yields an empty vector.
  if (!codec.BuildFrame(0xFF, code, data.data(), data.size(), &frame, &length)) return {};
  return std::vector<std::uint8_t>(frame, frame + length);
}

void PcPeer::Send(std::uint8_t code, const std::vector<std::uint8_t>& data) {
  SendBytes(FrameBytes(code, data));
}

void PcPeer::SendBytes(const std::vector<std::uint8_t>& bytes) {
  device_.Receive(bytes.data(), bytes.size());
}

void PcPeer::Ack(std::uint8_t messageCode, std::uint8_t status) {
  Send(static_cast<std::uint8_t>(messageCode | 0x40), {status});
}

void PcPeer::OnBytes(const std::uint8_t* bytes, std::size_t length) {
  // Acknowledgements are collected here and sent once the lock is released. Sending calls into the
  // device, and if that wrote again on this thread, OnBytes would lock the non-recursive mutex_ a
  // second time.
  std::vector<std::uint8_t> toAck;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t* payload = nullptr;
      std::size_t payloadLength = 0;
      auto result = codec_.Decode(0, bytes[i], &payload, &payloadLength);
      if (result == FrameCodec::kFrameError) ++badFrames_;
      if (result != FrameCodec::kFrameComplete || payloadLength < 2) continue;
      Frame frame{payload[1], std::vector<std::uint8_t>(payload + 2, payload + payloadLength),
                  GetClock().Now()};
      // The top two bits tell the kinds apart: 0xA4 & 0xC0 is 0x80, a message to acknowledge,
      // while the reply 0x49 gives 0x40 and is left alone.
      const bool message = (frame.code & 0xC0) == 0x80 && frame.code != kRestartMessage;
      if (autoAck_ && message) toAck.push_back(frame.code);
      frames_.push_back(std::move(frame));
    }
  }
  cv_.notify_all();
  for (std::uint8_t code : toAck) Ack(code);
}

std::optional<PcPeer::Frame> PcPeer::Take(std::optional<std::uint8_t> code,
                                          Clock::Duration patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto match = [&] {
    return std::find_if(frames_.begin(), frames_.end(),
                        [&](const Frame& f) { return !code || f.code == *code; });
  };
  if (!GetClock().WaitFor(lock, cv_, patience, [&] { return match() != frames_.end(); })) {
    return std::nullopt;
  }
  // The lock is held since the wait succeeded, so the second search finds the same frame, the
  // oldest that matches.
  auto it = match();
  Frame frame = std::move(*it);
  frames_.erase(it);
  return frame;
}

std::optional<PcPeer::Frame> PcPeer::Request(std::uint8_t code,
                                             const std::vector<std::uint8_t>& data,
                                             Clock::Duration patience) {
  Send(code, data);
  // A reply with this code still queued from an earlier request would be taken first.
  return Take(static_cast<std::uint8_t>(code | 0x40), patience);
}

std::optional<PcPeer::Frame> PcPeer::Next(Clock::Duration patience) {
  return Take(std::nullopt, patience);
}

std::optional<PcPeer::Frame> PcPeer::NextWith(std::uint8_t code, Clock::Duration patience) {
  return Take(code, patience);
}

bool PcPeer::QuietFor(Clock::Duration logical) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Frames already queued count as noise too: the result is then false at once, so take them
  // before calling.
  return !GetClock().WaitFor(lock, cv_, logical, [&] { return !frames_.empty(); });
}

int PcPeer::BadFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return badFrames_;
}

std::size_t PcPeer::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

}  // namespace lumo::sim::test
