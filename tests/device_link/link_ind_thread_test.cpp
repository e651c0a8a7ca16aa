/*
 * Drives a running CIndThread through its Post functions and checks what reaches the lamp states,
 * the window messages, the status lines and the sinks. Posts are queued and handled later, so the
 * tests wait until the thread is idle before they read the results. Sinks are handed over as
 * pointers to local objects, so a test takes them out, or quits the thread, before those objects
 * end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "device_link/ind_thread.h"
#include "platform/clock.h"
#include "resources/string_table.h"
#include "tests/device_link/recording_sinks.h"
#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

using test::RecordingChargeSink;
using test::RecordingDiversionPage;
using test::RecordingUi;
constexpr Clock::Duration kIdleWait{5000};

class CountingLamps : public LampThreadControl {
 public:
  void StartLampThread() override { ++starts; }
  void StopLampThread(Clock::Duration maxWait) override {
    ++stops;
    lastWait = maxWait;
  }
  // The counts are atomic because they may change on another thread than the one reading them;
  // lastWait is plain and is read only after Quit has returned.
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  Clock::Duration lastWait{0};
};

class IndThreadTest : public ::testing::Test {
 protected:
  IndThreadTest() : scoped_(clock_) { thread_.Start(); }
  // ASSERT_TRUE leaves only this function, so after a timeout the calling test still goes on to
  // its own checks.
  void Settle() { ASSERT_TRUE(thread_.WaitIdle(kIdleWait)); }

  // The order of the members matters: thread_ takes its services from ui_, so ui_ must be built
  // first, and thread_ as the last member is destroyed first, while ui_ and the clock still exist.
  ScaledClock clock_{100};
  ScopedClock scoped_;
  RecordingUi ui_;
  CIndThread thread_{ui_.Services()};
};

struct LampCase {
  std::array<std::uint8_t, 3> status;
  int lamp;
  std::optional<WindowMessage> posted;  // none: no window message
  bool withName;
  bool offHookLine;
};

// IndThreadTest derives from plain testing::Test, so the parameter comes in through
// WithParamInterface. Each table row gets a fresh fixture and thread, with no messages left from
// the row before.
class LampRuleTest : public IndThreadTest, public ::testing::WithParamInterface<LampCase> {};

TEST_P(LampRuleTest, SetsTheLampAndTellsTheMainWindow) {
  const LampCase& c = GetParam();
  thread_.PostExtensionState(2, {c.status, "Ana"});
  Settle();
  EXPECT_EQ(thread_.LampState(2), c.lamp);
  auto posted = ui_.PostedMessages();
  if (!c.posted) {
    EXPECT_TRUE(posted.empty());
  } else {
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, c.posted);
    EXPECT_EQ(posted[0].extension, 2);
    EXPECT_EQ(posted[0].text, c.withName ? std::optional<std::string>("Ana") : std::nullopt);
  }
  auto lines = ui_.StatusLines();
  ASSERT_EQ(lines.size(), c.offHookLine ? 1u : 0u);
  if (c.offHookLine) {
    EXPECT_EQ(lines[0].text, LoadString(StringId::kOffHookLine));
    EXPECT_EQ(lines[0].extension, 2);
  }
}

// The first status byte decides before the others: 1 gives lamp 1 although 7, 7 are equal, and 2
// gives 255 although 0, 1 rings behind a 0 or a 5. Otherwise the second and third bytes decide:
// equal and not zero, as 1, 1 or 4, 4, means answered, and 9, 0 behind a 3 ends the call just as
// 0, 0, 0 does.
INSTANTIATE_TEST_SUITE_P(
    Table, LampRuleTest,
    ::testing::Values(
        LampCase{{1, 7, 7}, 1, std::nullopt, false, true},                      // off hook
        LampCase{{2, 0, 1}, 255, std::nullopt, false, false},                   // not present
        LampCase{{0, 1, 0}, 3, std::nullopt, false, false},                     // dialling
        LampCase{{0, 0, 1}, 2, WindowMessage::kCallStateChanged, true, false},  // ringing
        LampCase{{5, 0, 1}, 2, WindowMessage::kCallStateChanged, true, false},
        LampCase{{0, 1, 1}, 4, WindowMessage::kPartnerAnswered, true, false},  // partner answered
        LampCase{{3, 4, 4}, 4, WindowMessage::kPartnerAnswered, true, false},
        LampCase{{0, 0, 0}, 0, WindowMessage::kCallStateChanged, false, false},  // call ended
        LampCase{{3, 9, 0}, 0, WindowMessage::kCallStateChanged, false, false}));

TEST_F(IndThreadTest, StatusTextsNeedAnIdAnExtensionAndAText) {
  thread_.PostStatusText(0, 20050);
  thread_.PostStatusText(1, 0);      // no text
  thread_.PostStatusText(2, 1);      // no string with this id
  thread_.PostStatusText(4, 20050);  // no such extension
  Settle();
  auto lines = ui_.StatusLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, LoadString(StringId::kDeviceStatusIncomingExternalCall));
  // The comparison above would also hold for two empty strings, so this makes sure that the text
  // really exists.
  EXPECT_FALSE(lines[0].text.empty());
  EXPECT_EQ(lines[0].extension, 0);
}

TEST_F(IndThreadTest, CallWaitingSetsLampAndPassesTheName) {
  thread_.PostCallWaitingState(3, std::string("0301234"));
  Settle();
  EXPECT_EQ(thread_.LampState(3), CIndThread::kLampCallWaiting);
  // Without a caller the waiting call is over: the lamp goes back to off hook, not to idle, and
  // the main window gets a second message without text.
  thread_.PostCallWaitingState(3, std::nullopt);
  Settle();
  EXPECT_EQ(thread_.LampState(3), CIndThread::kLampOffHook);
  auto posted = ui_.PostedMessages();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, WindowMessage::kCallWaiting);
  EXPECT_EQ(posted[0].text, std::optional<std::string>("0301234"));
  EXPECT_EQ(posted[1].text, std::nullopt);
}

TEST_F(IndThreadTest, ChargeRecordsGoToTheTableThenTheOverviewIsTold) {
  ReportedCharge charge;
  charge.extension = 1;
  charge.units = 12;
  thread_.PostChargeRecord(charge);  // no table yet: dropped, nothing posted
  // Without this wait the first record could still be queued when the table is set below, and
  // would then reach it.
  Settle();
  EXPECT_TRUE(ui_.PostedMessages().empty());

  RecordingChargeSink table;
  thread_.SetChargeRecordSink(&table);
  thread_.PostChargeRecord(charge);
  Settle();
  ASSERT_EQ(table.Records().size(), 1u);
  EXPECT_EQ(table.Records()[0].units, 12);
  auto posted = ui_.PostedMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WindowMessage::kChargeRecordAdded);
  // The table ends with this test body, before the fixture's thread_, so its pointer is taken out
  // first.
  thread_.SetChargeRecordSink(nullptr);
}

TEST_F(IndThreadTest, DiversionEntriesReachOnlyThePageThatAskedWhileItIsThere) {
  RecordingDiversionPage page;
  RecordingDiversionPage gone;
  thread_.SetExchangeDiversionSink(&page);
  thread_.PostDiversionEntry({2, 5, "111", "222"}, &page);
  thread_.PostDiversionEntry({0, 0, "333", ""}, nullptr);
  thread_.PostDiversionEntry({1, 0, "444", "5"}, &gone);  // asked earlier, replaced since
  // The page is taken out only after this wait; otherwise the first entry could find no page and
  // be lost.
  Settle();
  thread_.SetExchangeDiversionSink(nullptr);
  thread_.PostDiversionEntry({1, 0, "666", "7"}, &page);
  Settle();
  EXPECT_EQ(page.Entries(), (std::vector<std::string>{"111>222:5/2"}));
  EXPECT_TRUE(gone.Entries().empty());
}

// Stands for the call hooks: each call event as "event extension text".
class RecordingCallSink : public CallEventSink {
 public:
  void OnIncomingCall(int extension, const std::string& caller) override {
    Add("ring", extension, caller);
  }
  void OnCallEnded(int extension) override { Add("ended", extension, "-"); }
  void OnCallWaiting(int extension, const std::optional<std::string>& caller) override {
    Add("waiting", extension, caller.value_or("-"));
  }
  void OnPartnerAnswered(int extension, const std::string& partner) override {
    Add("answered", extension, partner);
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Add(const char* event, int extension, const std::string& text) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + std::to_string(extension) + " " + text);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST_F(IndThreadTest, TheCallSinkIsToldOfEveryCallEventInOrder) {
  RecordingCallSink sink;
  thread_.SetCallEventSink(&sink);
  thread_.PostExtensionState(1, {{0, 0, 1}, "0301"});
  thread_.PostExtensionState(1, {{0, 1, 1}, "0301"});
  thread_.PostExtensionState(1, {{1, 0, 0}, ""});  // off hook: no call event
  thread_.PostExtensionState(1, {{0, 0, 0}, ""});
  thread_.PostCallWaitingState(3, std::string("0309"));
  thread_.PostCallWaitingState(3, std::nullopt);
  Settle();
  thread_.SetCallEventSink(nullptr);
  thread_.PostExtensionState(2, {{0, 0, 1}, "0302"});
  Settle();
  EXPECT_EQ(sink.Events(), (std::vector<std::string>{"ring 1 0301", "answered 1 0301", "ended 1 -",
                                                     "waiting 3 0309", "waiting 3 -"}));
  // Five call events came while the sink was set, then the ring on extension 2 after it was taken
  // out: 5 + 1 = 6. Going off hook posts no window message.
  EXPECT_EQ(ui_.PostedMessages().size(), 6u);  // the main window is told all the same
}

TEST_F(IndThreadTest, LampThreadStartsOnceAndStopsWithTheThread) {
  CountingLamps lamps;
  thread_.SetLampThreadControl(&lamps);
  thread_.PostMainWindowKnown();
  thread_.PostMainWindowKnown();
  Settle();
  EXPECT_EQ(lamps.starts.load(), 1);
  // The local lamps object ends before thread_, so the thread must be over, and the lamps stopped,
  // while it still exists.
  thread_.Quit();
  EXPECT_EQ(lamps.stops.load(), 1);
  EXPECT_EQ(lamps.lastWait, Clock::Duration(2000));
  EXPECT_FALSE(thread_.IsRunning());
  // After the end posts are dropped instead of piling up.
  thread_.PostStatusText(0, 20050);
  EXPECT_TRUE(ui_.StatusLines().empty());
}

// The lamps know nothing until the telephone system is found or reports an
// extension; found, the unreported ones are free and a reported one keeps
// its state.
TEST(IndThreadLifeTest, LampStatesStartNotReportedUntilTheTelephoneSystemIsFound) {
  CIndThread thread{UiServices{}};
  for (int e = 0; e <= 3; ++e) EXPECT_EQ(thread.LampState(e), CIndThread::kLampNotReported);
  // Extensions run from 0 to 3; a number outside that range gives idle, not the not-reported
  // state.
  EXPECT_EQ(thread.LampState(-1), CIndThread::kLampIdle);
  EXPECT_EQ(thread.LampState(4), CIndThread::kLampIdle);
  thread.Start();
  thread.PostExtensionState(1, CIndThread::ExtensionRecord{{0, 0, 1}, "0301234"});
  ASSERT_TRUE(thread.WaitIdle(Clock::Duration(2000)));
  // By now the report for extension 1 has been handled, so this call must leave it ringing, while
  // extension 0, which had no report, turns idle.
  thread.SetUnreportedLampsIdle();
  EXPECT_EQ(thread.LampState(0), CIndThread::kLampIdle);
  EXPECT_EQ(thread.LampState(1), CIndThread::kLampRinging);
  thread.Quit();
}

}  // namespace
}  // namespace lumo
