#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/clock.h"

namespace lumo {

// A clock for the desktop program: on the user interface thread every wait
// is cut into short slices, and between them the pump runs (the program
// processes paint and timer events, never user input). A command that waits
// for the telephone system therefore blocks the user's input, as the
// program's design wants, while its windows keep painting. On every other
// thread it waits like the inner clock.
class EventPumpClock final : public Clock {
 public:
  // The pump is run on pumpThread only; sliceReal is the real length of a slice.
  EventPumpClock(Clock& inner, std::function<void()> pump,
                 std::thread::id pumpThread = std::this_thread::get_id(),
                 Duration sliceReal = Duration(20));

  TimePoint Now() const override { return inner_.Now(); }
  void SleepFor(Duration logical) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration logical,
               const std::function<bool()>& pred) override;
  Duration ToReal(Duration logical) const override { return inner_.ToReal(logical); }

  // Logical time spent in SleepFor on the pump thread so far: the fixed
  // pauses (the start-up's 2000 ms, the progress window's 500 ms).
  Duration Slept() const { return Duration(sleptMs_.load()); }
  // True while the pump thread is inside a wait (a command waits for the
  // telephone system): what runs from the pump must not start a nested loop.
  bool Waiting() const { return waitDepth_.load() > 0; }

  // The program is ending (a signal, the session's end) while a command may
  // wait: until ResumeWaits, every wait and sleep on the pump thread lasts at
  // most one slice, so that the command gives up at once instead of waiting
  // for a device that will not be asked again. The waits of the shutdown
  // itself (closing the link) run after ResumeWaits with their full times.
  void CutWaits() { cut_ = true; }
  void ResumeWaits() { cut_ = false; }

 private:
  bool OnPumpThread() const { return std::this_thread::get_id() == pumpThread_; }
  Duration SliceLogical() const;
  // The end of a wait of this length that starts now (one slice when cut).
  TimePoint Deadline(Duration logical, Duration slice) const;

  Clock& inner_;
  std::function<void()> pump_;
  std::thread::id pumpThread_;
  Duration sliceReal_;
  std::atomic<long long> sleptMs_{0};
  std::atomic<int> waitDepth_{0};
  std::atomic<bool> cut_{false};
};

}  // namespace lumo
