// The device link through the simulated controller: open, commands, device
// messages, disable and enable, the reload after a device reset, and the
// fallback to the COM port.
#include "capi/capi_transparent_link.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capi/capi_library.h"
#include "capi/device_capi_client.h"
#include "device_link/device_link.h"
#include "device_link/pipe_port.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sim_controller_library.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

constexpr std::uint8_t kIdentify = 0x09;
constexpr std::uint8_t kExtensionStateAck = 0xA0 | 0x40;
constexpr int kSimSilent = 1;  // lumo::sim::SimFailure::kSilent

// Measures on the program's clock, not in real time. Under a clock that runs 50 times as fast,
// 15000 here pass in about 300 ms.
long long LogicalMs(Clock::TimePoint since) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - since).count();
}

// Waits (10 s real under the fixture's clock, generously) for a condition
// another thread brings about.
bool Eventually(const std::function<bool()>& condition) {
  // Both durations are on the program's clock: at a factor of 50, 500 s are 10 s real and the 100
  // ms between two looks are 2 ms.
  return test::WaitUntil(condition, std::chrono::seconds(500), std::chrono::milliseconds(100));
}

// The members depend on each other in the order they are declared: the clock is in place before
// anything reads it, and the channel refers to the link. Destruction runs the other way, so the
// channel goes before the link, and the clock goes last.
class CapiTransparentLinkTest : public ::testing::Test {
 protected:
  // Closes the link while the members are all still alive. opened_ skips this in tests that did
  // not open the link or have already closed it.
  ~CapiTransparentLinkTest() override {
    if (opened_) link_.Close();
  }

  void OpenLink() {
    link_.Open(false);
    opened_ = true;
  }
  // Initialised, the pipe open: what the link's Open does before OpenTransparent.
  void Initialise() {
    // A failed ASSERT leaves this helper only; the calling test goes on and will fail in its own
    // checks.
    ASSERT_TRUE(channel_.Initialise());
    link_.Pipe().Open();
  }

  ScaledClock clock_{50};
  ScopedClock scopedClock_{clock_};
  test::RecordingUi ui_;
  test::SimControllerLibrary sim_{&clock_};
  DeviceLink link_{3, 19200, 1, ui_.Services()};
  CapiTransparentLink channel_{link_};
  bool opened_ = false;

  // The channel must be known to the link before Open, which decides there between the CAPI and
  // the COM ports.
  void SetUp() override { link_.SetTransparentChannel(&channel_); }
};

TEST_F(CapiTransparentLinkTest, OpensThroughTheCapiAndCommandsWorkThroughIt) {
  OpenLink();
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  EXPECT_FALSE(link_.Serial().IsOpen());
  EXPECT_NE(channel_.CapiApplication(), 0u);
  // Counts what is in force at the moment, not what has happened: it is 1 while the link is open
  // and back at 0 after Close below.
  EXPECT_EQ(sim_.Counter("auto_disable_forbidden"), 1);

  IdentificationInfo info;
  ASSERT_TRUE(link_.Identify(&info));
  EXPECT_FALSE(info.version.empty());
  int selfTest = -1;
  EXPECT_TRUE(link_.ReadSelfTest(selfTest));
  EXPECT_EQ(selfTest, 0);

  // 240 bytes of MSNs: a frame of more than one data request each way.
  MsnTable written;
  written.numbers[0][0] = "912345678";
  written.numbers[3][2] = "30123456789012345678";
  ASSERT_TRUE(link_.WriteMsns(written));
  MsnTable read;
  ASSERT_TRUE(link_.ReadMsns(read));
  EXPECT_EQ(read.numbers, written.numbers);
  // A loose lower bound: the replies really came in as indications, in numbers comparable to the
  // requests. The exact count is left open.
  EXPECT_GT(sim_.Counter("indications"), sim_.Counter("data_requests") / 2);
  // The simulated controller found an indication for each response it was sent.
  EXPECT_EQ(sim_.Counter("unmatched_responses"), 0);
  EXPECT_TRUE(ui_.MessageIds().empty());

  link_.Close();
  // Tells the fixture's destructor that the link is closed, so it does not close it a second time.
  opened_ = false;
  EXPECT_EQ(link_.LinkMode(), LinkMode::kCapiNotLoaded);
  EXPECT_EQ(sim_.Counter("applications"), 0);
  EXPECT_EQ(sim_.Counter("auto_disable_forbidden"), 0);
  EXPECT_FALSE(sim_.TransparentOpen());
}

TEST_F(CapiTransparentLinkTest, FailingDataRequestIsATransmissionProblem) {
  OpenLink();
  // One failure only, as the second Identify shows: the error must reach the user once and must
  // not leave the link unusable.
  sim_.Set("fail_chunk", 1);
  EXPECT_FALSE(link_.Identify());
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kTransmissionProblem}));
  EXPECT_TRUE(link_.Identify()) << "the next request goes through again";
}

TEST_F(CapiTransparentLinkTest, RefusedOpenReRegistersAndRetriesForFifteenSeconds) {
  Initialise();
  // With -1 the refusal holds for the whole test, whereas the 1 in the next test refuses a single
  // time.
  sim_.Set("refuse_open", -1);
  const Clock::TimePoint start = GetClock().Now();
  EXPECT_FALSE(channel_.OpenTransparent());
  const long long elapsed = LogicalMs(start);
  EXPECT_GE(elapsed, 15000);
  // A retry takes at least 3 s (1 s pause, 2 s after forbidding): at most five
  // fit into the period, and none may follow it. (Counted, not timed, so that
  // a loaded machine cannot make it fail.)
  EXPECT_GE(sim_.Counter("registrations"), 4);
  // One registration comes from Initialise and one from each retry, so 1 + 5 is the ceiling. The
  // lower bound of 4 asks for at least three retries.
  EXPECT_LE(sim_.Counter("registrations"), 1 + 5) << "no retry after the period";
  EXPECT_EQ(sim_.Counter("applications"), 1) << "each retry releases the old registration";
}

TEST_F(CapiTransparentLinkTest, OpenSucceedsOnTheRetryWithTheNewApplication) {
  Initialise();
  // Remembered because the retry must go on with a new registration; an unchanged number would
  // mean the refused one was used again.
  const std::uint32_t first = channel_.CapiApplication();
  sim_.Set("refuse_open", 1);
  ASSERT_TRUE(channel_.OpenTransparent());
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kTransparentOpen);
  // One registration from Initialise and one from the single retry.
  EXPECT_EQ(sim_.Counter("registrations"), 2);
  EXPECT_NE(channel_.CapiApplication(), first);
  EXPECT_TRUE(link_.Identify());
}

TEST_F(CapiTransparentLinkTest, OpenTransparentWhenOpenFailsWithoutSending) {
  OpenLink();
  // Opening the link has already raised both counters, so the test compares with these values and
  // not with zero. Equal values afterwards prove that the call failed before anything was sent.
  const long opens = sim_.Counter("opens");
  const long listens = sim_.Counter("listens");
  EXPECT_FALSE(channel_.OpenTransparent());
  EXPECT_EQ(sim_.Counter("opens"), opens);
  EXPECT_EQ(sim_.Counter("listens"), listens);
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
}

TEST_F(CapiTransparentLinkTest, DisableHandsTheControllerOverAndEnableReopens) {
  OpenLink();
  ASSERT_TRUE(channel_.DisableCapi());
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kCapiReady);
  EXPECT_EQ(channel_.Client().DisableCount(), 1u);
  // The second call reports success without reaching the controller, which is why the counter
  // below still reads 1.
  EXPECT_TRUE(channel_.DisableCapi()) << "already handed over";
  EXPECT_EQ(sim_.Counter("disables"), 1);

  ASSERT_TRUE(channel_.EnableCapi());
  EXPECT_EQ(channel_.Client().DisableCount(), 0u);
  // EnableCapi does two things here: it takes back the disable and, with none left, opens the
  // transparent mode again.
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kTransparentOpen);
  EXPECT_TRUE(link_.Identify());
}

TEST_F(CapiTransparentLinkTest, TwoOutstandingDisablesAreEnabledOnceWithoutReopening) {
  OpenLink();
  ASSERT_TRUE(channel_.EndTransparent());
  // The client is called directly because the channel's DisableCapi does nothing once the
  // controller is handed over, and so could not bring the count to 2.
  ASSERT_TRUE(channel_.Client().CapiDisable());
  ASSERT_TRUE(channel_.Client().CapiDisable());
  const long opens = sim_.Counter("opens");
  EXPECT_TRUE(channel_.EnableCapi());
  // The count falls from 2 to 1. As one disable is still outstanding, the controller is not yet
  // ours, so there is no new open and the state stays at ready.
  EXPECT_EQ(channel_.Client().DisableCount(), 1u);
  EXPECT_EQ(sim_.Counter("enables"), 1);
  EXPECT_EQ(sim_.Counter("opens"), opens);
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kCapiReady);
}

TEST_F(CapiTransparentLinkTest, EnableWithoutDisableFailsBelowTheReadyState) {
  // The link was not opened in this test, so the channel is still in its initial state. Enabling
  // has nothing to take back and fails, while disabling counts as done.
  EXPECT_FALSE(channel_.EnableCapi());
  EXPECT_TRUE(channel_.DisableCapi()) << "nothing to hand over below state 4";
  EXPECT_EQ(sim_.Counter("disables"), 0);
}

TEST_F(CapiTransparentLinkTest, WaitForCapiReloadGivesUpAfterTenSeconds) {
  CapiLibrary::SetPath("/nonexistent/libcapi20-none.so");
  const Clock::TimePoint start = GetClock().Now();
  // Three clocks are read: the program's for the 10 s limit, the steady clock for real time, and
  // this thread's CPU time. Ten seconds at factor 50 are about 200 ms real, and a loop without
  // pauses would burn nearly all of them as CPU time.
  const auto realStart = std::chrono::steady_clock::now();
  timespec cpuStart{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
  EXPECT_FALSE(channel_.WaitForCapiReload());
  timespec cpuEnd{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
  // Whole seconds and nanoseconds are converted separately, so a negative nanosecond difference
  // evens out: from 1 s 900000000 ns to 2 s 100000000 ns is 1000 - 800 = 200 ms.
  const double cpuMs =
      (cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;
  const double realMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart)
          .count();
  EXPECT_LT(cpuMs, realMs / 2) << "it pauses between its looks instead of spinning";
  const long long elapsed = LogicalMs(start);
  EXPECT_GE(elapsed, 10000);
  EXPECT_LT(elapsed, 20000) << "gives up soon after the 10 s (generous for a loaded machine)";
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kCapiNotLoaded);

  // The same channel is used again, so the failure before must not stop it from finding the
  // library now.
  CapiLibrary::SetPath(test::SimControllerLibrary::Path());
  EXPECT_TRUE(channel_.WaitForCapiReload());
  EXPECT_EQ(channel_.LinkMode(), LinkMode::kCapiNotLoaded) << "the probe unloads the library again";
}

TEST_F(CapiTransparentLinkTest, DeviceMessageDuringARequestIsAcknowledgedThroughTheCapi) {
  OpenLink();
  sim_.Set("ring_before_request", 1);  // extension 1 rings as the next request goes out
  ASSERT_TRUE(link_.Identify());
  EXPECT_EQ(sim_.DeviceSends(kIdentify), 1) << "the reply was not lost";
  // Identify may return before the acknowledgement has gone out, as another thread sends it; hence
  // the waiting here and for the lamp.
  EXPECT_TRUE(Eventually([&] { return sim_.DeviceAcks(kExtensionStateAck) >= 1; }));
  EXPECT_GE(sim_.FramesToDevice(kExtensionStateAck), 1) << "the acknowledgement went by CAPI";
  // Lamps are counted from 0, so extension 1 is lamp 0.
  EXPECT_TRUE(Eventually([&] { return link_.LampState(0) == CIndThread::kLampRinging; }));
}

TEST_F(CapiTransparentLinkTest, ReconnectAfterAResetIdentifiesTheDeviceAgain) {
  OpenLink();
  const std::uint32_t before = channel_.CapiApplication();
  sim_.Set("reload_delay_ms", 9000);  // longer than the 7 s the link waits first
  // Opening the link may have made the device identify itself already, so only a rise above this
  // value proves that the reconnect asked again.
  const int identifies = sim_.DeviceSends(kIdentify);
  ASSERT_TRUE(link_.ResetAndReconnect(true));
  EXPECT_EQ(sim_.Counter("reloads"), 1);
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  // A new number shows that the link registered afresh after the reload, and the count of one
  // below that the old registration did not stay behind.
  EXPECT_NE(channel_.CapiApplication(), before);
  EXPECT_EQ(sim_.Counter("applications"), 1);
  EXPECT_GT(sim_.DeviceSends(kIdentify), identifies);
  EXPECT_TRUE(link_.Identify());
}

TEST_F(CapiTransparentLinkTest, ReconnectFailsWhenTheControllerDoesNotComeBack) {
  OpenLink();
  // A minute is longer than the link is prepared to wait, so the controller is still away when it
  // gives up.
  sim_.Set("reload_delay_ms", 60000);
  EXPECT_FALSE(link_.ResetAndReconnect(true));
  EXPECT_EQ(link_.LinkMode(), LinkMode::kCapiNotLoaded);
  EXPECT_EQ(sim_.Counter("applications"), 0);
}

TEST_F(CapiTransparentLinkTest, ReconnectKeepsTryingWhileTheDeviceDoesNotAnswer) {
  OpenLink();
  // The controller is back at once, so the failure can only come from the silent device.
  sim_.Set("reload_delay_ms", 0);
  ASSERT_TRUE(link_.Reset(3)) << "the device restarts; the controller reloads";
  // Set after the reset has succeeded, so the silence affects the identification alone.
  sim_.DeviceFailure(kIdentify, kSimSilent);
  const Clock::TimePoint start = GetClock().Now();
  EXPECT_FALSE(channel_.ReconnectTransparent());
  // The first wait of 7 s and the 30 s of attempts add up to 37000 ms on the program's clock,
  // about 740 ms real.
  EXPECT_GE(LogicalMs(start), 7000 + 30000);
  EXPECT_GE(sim_.DeviceSends(kIdentify), 5) << "identified again and again for 30 s";
}

// Without the maker's controller, or when it does not open the transparent
// mode, the link searches the COM ports, where the device answers on COM3.
TEST(CapiFallback, WithoutTheTransparentModeTheLinkFallsBackToTheComPort) {
  ScaledClock clock(50);
  ScopedClock scopedClock(clock);
  test::RecordingUi ui;
  test::SimControllerLibrary sim(&clock);
  test::PtyLink links(9);
  sim::SimDevice device;
  sim::PtySimulator simulator(device);
  ASSERT_TRUE(links.LinkAlso(3, simulator.SlavePath()));

  // Each fault is a function, run inside the loop after the reset there; a fault applied while the
  // table is built would be lost or would hit the wrong case.
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"wrong manufacturer", [&] { sim.SetManufacturer("Another ISDN controller"); }},
      {"library missing", [] { CapiLibrary::SetPath("/nonexistent/libcapi20-none.so"); }},
      // The CAPI is given up completely: no registration and no forbidden auto
      // disable stay behind, and the search does not go to the controller.
      {"open refused", [&] { sim.Set("refuse_open", -1); }},
      {"manufacturer confirmations missing", [&] { sim.Set("silent_confirmations", 1); }},
  };
  for (const Case& c : cases) {
    // Clears the settings of the case before; a refusal left at -1 would otherwise spoil the next
    // one.
    sim.Reset();
    c.fault();
    // Link and channel are new for each case, so no state of an earlier fallback is carried over.
    // The channel is declared second and so is destroyed first.
    DeviceLink link(3, 19200, 1, ui.Services());
    CapiTransparentLink channel(link);
    link.SetTransparentChannel(&channel);
    link.Open(false);
    EXPECT_EQ(link.LinkMode(), LinkMode::kCapiNotLoaded) << c.name;
    EXPECT_TRUE(link.Serial().IsOpen()) << c.name;
    EXPECT_EQ(link.Port(), 3u) << c.name;
    // An answer proves that the port is not just open but leads to the device.
    EXPECT_TRUE(link.Identify()) << c.name;
    EXPECT_EQ(sim.Counter("applications"), 0) << c.name;
    EXPECT_EQ(sim.Counter("auto_disable_forbidden"), 0) << c.name;
    EXPECT_EQ(channel.CapiApplication(), 0u) << c.name;
    // Closed while the channel still exists, since the link holds a pointer to it.
    link.Close();
    // The library path is global and outlives the link, so the case that changed it must not leave
    // it to the next one.
    CapiLibrary::SetPath(test::SimControllerLibrary::Path());
  }
}

}  // namespace
}  // namespace lumo
