#include "app/event_pump_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/manual_reset_event.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;

TEST(EventPumpClock, SleepPumpsOnThePumpThreadAndLastsTheLogicalTime) {
  ScaledClock inner(50);
  std::atomic<int> pumps{0};
  EventPumpClock clock(inner, [&] { ++pumps; });
  auto start = clock.Now();
  clock.SleepFor(2000ms);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
  EXPECT_GE(took.count(), 2000);
  EXPECT_GE(pumps.load(), 1);  // 40 ms real in 20 ms slices
  EXPECT_FALSE(clock.Waiting());
  bool waitingWhilePumped = false;
  EventPumpClock* self = nullptr;
  EventPumpClock observed(inner, [&] { waitingWhilePumped = self->Waiting(); });
  self = &observed;
  observed.SleepFor(500ms);
  EXPECT_TRUE(waitingWhilePumped) << "the pump runs inside the wait";
  EXPECT_FALSE(observed.Waiting());

  std::atomic<int> otherPumps{0};
  EventPumpClock foreign(
      inner, [&] { ++otherPumps; }, std::thread::id());
  foreign.SleepFor(500ms);
  EXPECT_EQ(otherPumps.load(), 0) << "not the pump thread: plain wait";
}

// The waiting thread pumps while another thread sets the event; the pump runs
// without the event's lock held (it takes the lock itself here).
TEST(EventPumpClock, WaitReleasesTheLockWhilePumpingAndEndsWhenTheEventIsSet) {
  ScaledClock inner(10);
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::atomic<int> pumps{0};
  EventPumpClock clock(inner, [&] {
    std::lock_guard lock(mutex);  // would deadlock if the lock were still held
    ++pumps;
  });
  std::thread setter([&] {
    while (pumps.load() < 3) std::this_thread::sleep_for(1ms);
    std::lock_guard lock(mutex);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(mutex);
  bool result = clock.WaitFor(lock, cv, 600000ms, [&] { return done; });
  EXPECT_TRUE(result);
  EXPECT_TRUE(lock.owns_lock());
  lock.unlock();
  setter.join();
}

TEST(EventPumpClock, WaitTimesOutAfterTheLogicalDuration) {
  ScaledClock inner(100);
  EventPumpClock clock(inner, [] {});
  SetClock(&clock);
  ManualResetEvent never;
  auto start = clock.Now();
  EXPECT_FALSE(never.WaitFor(2000ms));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
  SetClock(nullptr);
  EXPECT_GE(took.count(), 2000);
}

// The program ends while a command waits (the pump ran the end): the wait
// gives up after one more slice, and so does every later one until the
// waits are resumed for the shutdown.
TEST(EventPumpClock, CutWaitsLastOneSliceUntilResumed) {
  ScaledClock inner(10);
  EventPumpClock* self = nullptr;
  int pumps = 0;
  EventPumpClock clock(inner, [&] {
    if (++pumps == 2) self->CutWaits();
  });
  self = &clock;
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  auto start = clock.Now();
  EXPECT_FALSE(clock.WaitFor(lock, cv, 600000ms, [] { return false; }));
  clock.SleepFor(600000ms);
  EXPECT_LT(clock.Now() - start, 10000ms);
  EXPECT_LE(pumps, 4);

  clock.ResumeWaits();
  start = clock.Now();
  clock.SleepFor(2000ms);
  EXPECT_GE(clock.Now() - start, 2000ms);
}

}  // namespace
}  // namespace lumo
