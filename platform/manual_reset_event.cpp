#include "platform/manual_reset_event.h"

namespace lumo {

void ManualResetEvent::Set() {
  // Notify under the lock: a waiter that wakes up may destroy the event at once.
  std::lock_guard lock(mutex_);
  set_ = true;
  cv_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool ManualResetEvent::WaitFor(Clock::Duration logical) {
  std::unique_lock lock(mutex_);
  return GetClock().WaitFor(lock, cv_, logical, [this] { return set_; });
}

void ManualResetEvent::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return set_; });
}

}  // namespace lumo
