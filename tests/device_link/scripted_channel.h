#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device_link/device_link.h"
#include "device_link/frame_codec.h"
#include "device_link/pipe_port.h"
#include "device_link/transparent_channel.h"
#include "platform/clock.h"

namespace lumo::test {

// A frame the link sent through the channel, decoded.
struct SentFrame {
  std::uint8_t code = 0;
  std::vector<std::uint8_t> data;  // behind the code byte
  Clock::TimePoint at;             // logical time of the send
};

// A transparent channel whose far end is a script: every frame the link sends
// is decoded and recorded, and a responder may answer by feeding frames into
// the link's pipe port, in any order and at once, which a real line cannot
// guarantee. Responders run on the thread that sent (the UI thread for
// requests, the pipe's reader for acknowledgements).
class ScriptedChannel : public TransparentChannel {
 public:
  using Responder = std::function<void(ScriptedChannel&, const SentFrame&)>;

  explicit ScriptedChannel(DeviceLink& link) : link_(link) {}

  void SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }

  lumo::LinkMode LinkMode() const override { return mode_.load(); }
  bool Initialise() override {
    ++initialised;
    if (initialiseSucceeds) mode_ = lumo::LinkMode::kCapiReady;
    return initialiseSucceeds;
  }
  bool OpenTransparent() override {
    if (!openSucceeds) return false;
    mode_ = lumo::LinkMode::kTransparentOpen;
    return true;
  }
  int SendFrame(const std::uint8_t* frame, std::size_t length) override {
    SentFrame sent = Decode(frame, length);
    Responder responder;
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(sent);
      responder = responder_;
    }
    changed_.notify_all();
    if (responder) responder(*this, sent);
    return sendResult.load();
  }
  void CloseTransparent() override {
    ++closedTransparent;
    mode_ = lumo::LinkMode::kAutoDisableForbidden;
  }
  void Shutdown() override {
    ++shutdowns;
    // A shut down controller stays in kTransparentOpen only while that mode is open.
    if (mode_ != lumo::LinkMode::kTransparentOpen) mode_ = lumo::LinkMode::kCapiNotLoaded;
  }
  bool ReconnectTransparent() override {
    ++reconnects;
    return true;
  }

  // Sends frame bytes from the device: [0xFF][code][data].
  void Feed(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = Frame(code, data);
    link_.Pipe().Feed(bytes.data(), bytes.size());
  }
  void FeedBytes(const std::vector<std::uint8_t>& bytes) {
    link_.Pipe().Feed(bytes.data(), bytes.size());
  }
  std::vector<std::uint8_t> Frame(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    std::lock_guard lock(codecMutex_);
    const std::uint8_t* frame = nullptr;
    std::size_t length = 0;
    txCodec_.BuildFrame(0xFF, code, data.data(), data.size(), &frame, &length);
    return std::vector<std::uint8_t>(frame, frame + length);
  }

  std::vector<SentFrame> Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<SentFrame> SentWithCode(std::uint8_t code) const {
    std::vector<SentFrame> matching;
    for (const SentFrame& frame : Sent()) {
      if (frame.code == code) matching.push_back(frame);
    }
    return matching;
  }
  // Waits until count frames with this code were sent.
  bool WaitForSent(std::uint8_t code, std::size_t count, Clock::Duration logical) {
    std::unique_lock lock(mutex_);
    return GetClock().WaitFor(lock, changed_, logical, [&] {
      std::size_t n = 0;
      for (const SentFrame& frame : sent_) n += frame.code == code;
      return n >= count;
    });
  }

  std::atomic<bool> initialiseSucceeds{true};
  std::atomic<bool> openSucceeds{true};
  std::atomic<int> sendResult{0};
  std::atomic<int> initialised{0};
  std::atomic<int> closedTransparent{0};
  std::atomic<int> shutdowns{0};
  std::atomic<int> reconnects{0};

 private:
  static SentFrame Decode(const std::uint8_t* frame, std::size_t length) {
    FrameCodec codec;
    SentFrame sent;
    sent.at = GetClock().Now();
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t* payload = nullptr;
      std::size_t payloadLength = 0;
      if (codec.Decode(0, frame[i], &payload, &payloadLength) == FrameCodec::kFrameComplete &&
          payloadLength >= 2) {
        sent.code = payload[1];
        sent.data.assign(payload + 2, payload + payloadLength);
      }
    }
    return sent;
  }

  DeviceLink& link_;
  std::atomic<lumo::LinkMode> mode_{lumo::LinkMode::kCapiNotLoaded};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SentFrame> sent_;
  Responder responder_;
  std::mutex codecMutex_;
  FrameCodec txCodec_;
};

}  // namespace lumo::test
