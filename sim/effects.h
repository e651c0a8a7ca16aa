#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace lumo::sim {

// A message the device sends of its own accord (codes 0x80..0xBF).
struct DeviceMessage {
  std::uint8_t code = 0;
  std::vector<std::uint8_t> data;
  bool needsAck = true;  // the PC acknowledges it with [code | 0x40][status]
};

// What one step of the device logic wants done: the device logic itself never
// writes or waits; SimDevice sends the reply at once, queues the messages
// behind it and runs the later steps when they are due.
struct Effects {
  using Action = std::function<void(Effects&)>;
  struct Later {
    Clock::Duration delay;
    Action action;
  };
  struct Reply {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;  // status first
  };

  std::optional<Reply> reply;
  std::vector<DeviceMessage> messages;
  std::vector<Later> later;
  // The device restarts: queued and unacknowledged messages and every step
  // scheduled earlier are forgotten (the later steps of this Effects stay).
  bool dropQueuedMessages = false;

  void SetReply(std::uint8_t code, std::vector<std::uint8_t> data) {
    reply = Reply{code, std::move(data)};
  }
  void Send(std::uint8_t code, std::vector<std::uint8_t> data, bool needsAck = true) {
    messages.push_back({code, std::move(data), needsAck});
  }
  void After(Clock::Duration delay, Action action) { later.push_back({delay, std::move(action)}); }
};

}  // namespace lumo::sim
