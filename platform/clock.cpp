/*
 * Runs waits on logical time: callers take the current clock from GetClock, and that clock decides
 * how long a wait really lasts. An atomic pointer holds the installed clock, null standing for the
 * one SystemClock. ScaledClock divides waits by its factor and multiplies elapsed time by it, so
 * measured and requested durations agree.
 */
#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace lumo {

namespace {
SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}
std::atomic<Clock*> g_clock{nullptr};
const Clock::TimePoint g_tickOrigin = std::chrono::steady_clock::now();
}  // namespace

std::uint32_t Clock::TickCount() const {
  // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days of
  // logical time.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<Duration>(Now() - g_tickOrigin).count());
}

Clock::TimePoint SystemClock::Now() const {
  return std::chrono::steady_clock::now();
}

void SystemClock::SleepFor(Duration logical) {
  std::this_thread::sleep_for(logical);
}

bool SystemClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          Duration logical, const std::function<bool()>& pred) {
  return cv.wait_for(lock, logical, pred);
}

ScaledClock::ScaledClock(unsigned factor)
    : factor_(factor == 0 ? 1 : factor), origin_(std::chrono::steady_clock::now()) {}

Clock::TimePoint ScaledClock::Now() const {
  auto real = std::chrono::steady_clock::now() - origin_;
  return origin_ + real * factor_;
}

// With factor 10, 25 ms become (25 + 9) / 10 = 3 ms, 1 ms stays 1 and 0 stays 0.
Clock::Duration ScaledClock::ToReal(Duration logical) const {
  // Round up so that a non-zero wait never becomes a zero wait.
  return Duration((logical.count() + factor_ - 1) / factor_);
}

void ScaledClock::SleepFor(Duration logical) {
  std::this_thread::sleep_for(ToReal(logical));
}

bool ScaledClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          Duration logical, const std::function<bool()>& pred) {
  return cv.wait_for(lock, ToReal(logical), pred);
}

Clock& GetClock() {
  Clock* clock = g_clock.load(std::memory_order_acquire);
  return clock ? *clock : TheSystemClock();
}

void SetClock(Clock* clock) {
  g_clock.store(clock, std::memory_order_release);
}

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.load()) {
  SetClock(&clock);
}

// Nested scopes must end in reverse order, since each puts back the pointer it found, null
// included.
ScopedClock::~ScopedClock() {
  SetClock(previous_);
}

}  // namespace lumo
