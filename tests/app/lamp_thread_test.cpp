/*
 * Runs the lamp thread against scripted extension states and checks which icons it shows, when it
 * shows them and which presence messages it posts. A test writes a state into an atomic array, the
 * thread reads it through a callback, and the results land in a lamp recorder and a recording user
 * interface. Tests wait on those recordings before judging them, since the thread works
 * concurrently. Time runs on a scaled clock, so durations measured with GetClock() are logical,
 * not real.
 */
#include "app/lamp_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "tests/support/recording_ui.h"
#include "tests/support/wait_until.h"
#include "ui_port/window_events.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;

class RecordingLamps : public LampDisplay {
 public:
  struct Shown {
    int extension;
    int icon;
    // Logical time, so that gaps between icons can be compared with the 400 ms blink period
    // directly.
    Clock::TimePoint at;
  };
  void ShowLampIcon(int extension, int iconId) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({extension, iconId, GetClock().Now()});
    cv_.notify_all();
  }
  // Returns a copy made under the lock, so a test can examine it while the lamp thread goes on
  // recording.
  std::vector<Shown> For(int extension) const {
    std::lock_guard lock(mutex_);
    std::vector<Shown> out;
    for (const auto& s : shown_)
      if (s.extension == extension) out.push_back(s);
    return out;
  }
  // Waits (real time, generous) until extension has shown at least count icons.
  bool WaitForCount(int extension, std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 20s, [&] {
      std::size_t n = 0;
      for (const auto& s : shown_) n += s.extension == extension;
      return n >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Shown> shown_;
};

class LampThreadTest : public ::testing::Test {
 protected:
  LampThreadTest() : clock_(10), scope_(clock_) {
    for (auto& s : states_) s = 0;
  }
  // The callback reads the fixture's array by index without a range check, so only extensions 0 to
  // 3 are valid, and the fixture must outlive the thread that uses it.
  CLampThread::StateSource Source() {
    return [this](int e) { return states_[e].load(); };
  }
  // Waits until the posted messages satisfy pred (20 s real, generous).
  template <typename Pred>
  bool WaitForPosted(Pred pred) {
    return test::WaitUntil([&] { return pred(ui_.PostedMessages()); }, 200s, 100ms);
  }

  // Declared before scope_, so it is destroyed after it.
  ScaledClock clock_;
  ScopedClock scope_;
  test::RecordingUi ui_;
  RecordingLamps lamps_;
  std::atomic<int> states_[4];
};

TEST_F(LampThreadTest, IconTableOfTheLampStates) {
  struct Row {
    int state, first, second;
  } rows[] = {{0, 15, 0}, {1, 13, 0}, {2, 14, 0}, {3, 12, 13}, {4, 16, 13}, {5, 14, 13}};
  // A second icon of 0 goes with the steady states 0 to 2; states 3 to 5 have two icons to
  // alternate between.
  for (auto r : rows) {
    EXPECT_EQ(CLampThread::IconsFor(r.state).first, r.first) << r.state;
    EXPECT_EQ(CLampThread::IconsFor(r.state).second, r.second) << r.state;
  }
}

TEST_F(LampThreadTest, SteadyStateIsShownOnceAndBlinkingStateAlternatesEvery400ms) {
  states_[0] = 2;
  states_[1] = 3;
  CLampThread thread(Source(), lamps_, ui_.Services());
  thread.Start();
  // Six icons of the blinking extension give 12, 13, 12, 13, 12, 13, enough for four checked gaps.
  ASSERT_TRUE(lamps_.WaitForCount(1, 6));
  thread.Stop();

  auto steady = lamps_.For(0);
  ASSERT_EQ(steady.size(), 1u);
  EXPECT_EQ(steady[0].icon, 14);

  auto blink = lamps_.For(1);
  // First visit shows the first icon; every second visit (400 ms) the other one.
  EXPECT_EQ(blink[0].icon, 12);
  for (std::size_t i = 1; i < blink.size(); ++i) {
    EXPECT_EQ(blink[i].icon, i % 2 == 1 ? 13 : 12) << i;
  }
  // Starts at 2, so the gap between the first two icons is not checked.
  for (std::size_t i = 2; i < blink.size(); ++i) {
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(blink[i].at - blink[i - 1].at);
    EXPECT_GE(gap.count(), 390)
        << i;  // two visits of 4 x 50 ms; a loaded machine only stretches it
  }
}

TEST_F(LampThreadTest, AbsentExtensionPosts1035OnceAndBackAgainKeepsTheLampUntilTheStateChanges) {
  CLampThread thread(Source(), lamps_, ui_.Services());
  thread.Start();
  ASSERT_TRUE(lamps_.WaitForCount(2, 1));  // state 0 -> icon 15
  states_[2] = CLampThread::kStateAbsent;
  auto count1035 = [](const std::vector<test::RecordingUi::Posted>& posted, const char* text) {
    int n = 0;
    for (const auto& p : posted) {
      n += p.message == WindowMessage::kExtensionPresence && p.extension == 2 && p.text == text;
    }
    return n;
  };
  ASSERT_TRUE(WaitForPosted([&](const auto& p) { return count1035(p, "255") == 1; }));
  std::this_thread::sleep_for(10ms);  // a few more passes: no second 1035
  states_[2] = 0;                     // back with the state shown before it went
  ASSERT_TRUE(WaitForPosted([&](const auto& p) { return count1035(p, "0") == 1; }));
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(lamps_.For(2).size(), 1u) << "same state: the lamp is not set again";
  states_[2] = 1;
  // The second icon recorded for this extension must come from state 1, as the return to state 0
  // added none.
  ASSERT_TRUE(lamps_.WaitForCount(2, 2));
  thread.Stop();
  EXPECT_EQ(lamps_.For(2).back().icon, 13);
  EXPECT_EQ(count1035(ui_.PostedMessages(), "255"), 1);
  EXPECT_EQ(count1035(ui_.PostedMessages(), "0"), 1);
}

TEST_F(LampThreadTest, StopEndsWithinOneStep) {
  CLampThread thread(Source(), lamps_, ui_.Services());
  thread.Start();
  // Makes sure the thread has reached the last extension before the stop is timed.
  ASSERT_TRUE(lamps_.WaitForCount(3, 1));
  auto before = GetClock().Now();
  thread.Stop();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(GetClock().Now() - before);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_LT(took.count(), 2000);
}

}  // namespace
}  // namespace lumo
