/*
 * Checks that sleeps and timed waits hold in the time GetClock() reports while a ScopedClock has a
 * ScaledClock in place.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/manual_reset_event.h"

namespace lumo {
namespace {

TEST(ScaledClock, LogicalDurationsComeOutAsSpecified) {
  ScaledClock clock(100);
  ScopedClock scope(clock);
  auto start = GetClock().Now();
  GetClock().SleepFor(std::chrono::milliseconds(2000));
  auto logical = std::chrono::duration_cast<std::chrono::milliseconds>(GetClock().Now() - start);
  EXPECT_GE(logical.count(), 2000);
  // The upper bound leaves room for a thread that wakes late.
  EXPECT_LT(logical.count(), 4000);
}

TEST(ManualResetEvent, TimesOutThenSeesASetFromAnotherThread) {
  ScaledClock clock(100);
  ScopedClock scope(clock);
  ManualResetEvent event;
  EXPECT_FALSE(event.WaitFor(std::chrono::milliseconds(500)));
  std::thread setter([&] { event.Set(); });
  // The long timeout is only a ceiling: Set() has to end the wait, whether it runs before or after
  // the wait begins.
  EXPECT_TRUE(event.WaitFor(std::chrono::milliseconds(100000)));
  setter.join();
  EXPECT_TRUE(event.IsSet());  // manual reset: stays set
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

}  // namespace
}  // namespace lumo
