/*
 * Makes callers wait as long as their bytes would take on a serial line of the given speed.
 */
#include "sim/line_pacer.h"

#include <algorithm>

namespace lumo::sim {

LinePacer::LinePacer(unsigned baud, unsigned bitsPerByte)
    : byteTime_(std::chrono::nanoseconds(1'000'000'000LL * std::max(bitsPerByte, 1u) /
                                         std::max(baud, 1u))) {}

void LinePacer::Pace(std::size_t length) {
  Clock& clock = GetClock();
  const Clock::TimePoint now = clock.Now();
  // New bytes queue behind earlier ones: with 5 ms still owed and 10 ms new, the wait is 15 ms.
  const Clock::TimePoint start = std::max(now, lineFreeAt_);
  lineFreeAt_ = start + byteTime_ * static_cast<long long>(length);
  const auto wait = std::chrono::round<Clock::Duration>(lineFreeAt_ - now);
  if (wait > Clock::Duration::zero()) clock.SleepFor(wait);
}

}  // namespace lumo::sim
