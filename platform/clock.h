#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace lumo {

// Every wait and time-out of the program goes through one Clock, so that tests
// can run the specified timings fast. Durations are always the logical
// (specified) ones; a clock decides how long they really take.
class Clock {
 public:
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  // Logical time: advances by the specified amount over a logical wait.
  virtual TimePoint Now() const = 0;
  // Logical milliseconds since some fixed start (the trace lines' tick count).
  std::uint32_t TickCount() const;

  virtual void SleepFor(Duration logical) = 0;

  // Waits on cv until pred() holds or the logical time-out passes. Returns pred().
  virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       Duration logical, const std::function<bool()>& pred) = 0;

  // Real duration of a logical one (used where a real system call needs a bound,
  // for instance poll() on a descriptor).
  virtual Duration ToReal(Duration logical) const = 0;
};

// Production clock: logical time is real time.
class SystemClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration logical) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration logical,
               const std::function<bool()>& pred) override;
  Duration ToReal(Duration logical) const override { return logical; }
};

// Test clock: every logical duration takes 1/factor of its real time, and Now()
// runs factor times faster than the real clock, so logical durations measured
// with Now() come out as specified.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(unsigned factor);
  TimePoint Now() const override;
  void SleepFor(Duration logical) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration logical,
               const std::function<bool()>& pred) override;
  Duration ToReal(Duration logical) const override;
  unsigned Factor() const { return factor_; }

 private:
  unsigned factor_;
  TimePoint origin_;
};

// The program-wide clock (a SystemClock unless a test installed another).
Clock& GetClock();
// Installs a clock for the process (nullptr restores the system clock). The
// clock must outlive every wait that uses it.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace lumo
