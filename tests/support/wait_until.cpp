/*
 * Polls a condition on the program clock, testing it before the deadline in each round, so it runs
 * at least once even with a zero timeout.
 */
#include "tests/support/wait_until.h"

namespace lumo::test {

bool WaitUntil(const std::function<bool()>& condition, Clock::Duration timeout,
               Clock::Duration poll) {
  Clock& clock = GetClock();
  const Clock::TimePoint deadline = clock.Now() + timeout;
  while (!condition()) {
    if (clock.Now() > deadline) return false;
    clock.SleepFor(poll);
  }
  return true;
}

}  // namespace lumo::test
