#include "app/event_pump_clock.h"

#include <algorithm>

namespace lumo {

namespace {

// Counts a wait on the pump thread for as long as it lasts.
class WaitScope {
 public:
  explicit WaitScope(std::atomic<int>& depth) : depth_(depth) { ++depth_; }
  ~WaitScope() { --depth_; }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  std::atomic<int>& depth_;
};

}  // namespace

EventPumpClock::EventPumpClock(Clock& inner, std::function<void()> pump, std::thread::id pumpThread,
                               Duration sliceReal)
    : inner_(inner), pump_(std::move(pump)), pumpThread_(pumpThread), sliceReal_(sliceReal) {}

// Logical length of one real slice: the inner clock may run faster than real time.
Clock::Duration EventPumpClock::SliceLogical() const {
  const Duration probe(1000);
  Duration real = inner_.ToReal(probe);
  if (real.count() <= 0) return sliceReal_;
  return Duration(std::max<long long>(1, sliceReal_.count() * probe.count() / real.count()));
}

Clock::TimePoint EventPumpClock::Deadline(Duration logical, Duration slice) const {
  return inner_.Now() + (cut_ ? std::min(logical, slice) : logical);
}

void EventPumpClock::SleepFor(Duration logical) {
  if (!OnPumpThread()) return inner_.SleepFor(logical);
  WaitScope scope(waitDepth_);
  sleptMs_ += logical.count();
  const Duration slice = SliceLogical();
  TimePoint deadline = Deadline(logical, slice);
  for (;;) {
    if (cut_) deadline = std::min(deadline, Deadline(logical, slice));
    auto remaining = std::chrono::duration_cast<Duration>(deadline - inner_.Now());
    if (remaining.count() <= 0) return;
    inner_.SleepFor(std::min(remaining, slice));
    pump_();
  }
}

bool EventPumpClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             Duration logical, const std::function<bool()>& pred) {
  if (!OnPumpThread()) return inner_.WaitFor(lock, cv, logical, pred);
  WaitScope scope(waitDepth_);
  const Duration slice = SliceLogical();
  TimePoint deadline = Deadline(logical, slice);
  for (;;) {
    // Cut while it runs (from the pump): it ends after one more slice.
    if (cut_) deadline = std::min(deadline, Deadline(logical, slice));
    auto remaining = std::chrono::duration_cast<Duration>(deadline - inner_.Now());
    if (remaining.count() <= 0) return pred();
    if (inner_.WaitFor(lock, cv, std::min(remaining, slice), pred)) return true;
    // The waited-for state is guarded by the lock: release it while the pump
    // runs so that the thread that sets it is never held up.
    lock.unlock();
    pump_();
    lock.lock();
  }
}

}  // namespace lumo
