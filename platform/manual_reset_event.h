#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace lumo {

// An event that stays set until reset, waited on through the program clock.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits up to the logical time-out; true when the event is set.
  bool WaitFor(Clock::Duration logical);
  // Waits without limit.
  void Wait();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_;
};

}  // namespace lumo
