// The CAPI driver as a systemd service: the unit from the settings, and
// SwitchService against a fake systemctl on PATH that succeeds, fails and
// hangs; the update over CAPI that stops and starts it.
#include "update/capi_driver_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "capi/capi_transparent_link.h"
#include "device_link/device_link.h"
#include "platform/registry/registry_store.h"
#include "settings/settings.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_controller_library.h"
#include "tests/support/temp_folder.h"
#include "tests/update/update_fixtures.h"
#include "update/update_procedure.h"

namespace lumo {
namespace {

using MR = MessageResult;

// is-active answers the next line of "states" (the last one again when they
// run out); "refuse" makes start and stop fail; "hang" makes every call hang.
// Every call is written to "calls".
constexpr char kFakeSystemctl[] = R"(#!/bin/sh
d="$FAKE_SYSTEMCTL_DIR"
echo "$*" >> "$d/calls"
[ -f "$d/hang" ] && exec sleep 1000
case "$1" in
  is-active)
    n=$(cat "$d/queries" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > "$d/queries"
    state=$(sed -n "${n}p" "$d/states")
    [ -n "$state" ] || state=$(tail -n 1 "$d/states")
    echo "$state"
    [ "$state" = active ]
    ;;
  start|stop)
    [ -f "$d/refuse" ] && exit 1
    exit 0
    ;;
esac
exit 1
)";

// Puts a folder with the script in front of PATH, so a search for systemctl finds the script
// first. The instances are independent: one created while another exists takes precedence, with
// its own states, call log and switches.
class FakeSystemctl {
 public:
  // path_ is built before pathVariable_ changes PATH, so it still holds the previous search path.
  // The script needs that part to find cat, sed, tail and sleep.
  FakeSystemctl()
      : path_(dir_.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")),
        pathVariable_("PATH", path_.c_str()),
        dirVariable_("FAKE_SYSTEMCTL_DIR", dir_.Path().c_str()) {
    test::WriteFile(dir_ / "systemctl", kFakeSystemctl);
    // A PATH search passes over a file without execute permission, so without this call the script
    // would not be run.
    chmod((dir_ / "systemctl").c_str(), 0755);
  }

  // Sets the answers but not the position: the script's query count lives in another file and goes
  // on, so States called after two queries would be read from its third line.
  void States(const std::vector<std::string>& states) {
    std::string text;
    for (const std::string& state : states) text += state + "\n";
    test::WriteFile(dir_ / "states", text);
  }
  void Refuse() { test::WriteFile(dir_ / "refuse", ""); }
  void Hang() { test::WriteFile(dir_ / "hang", ""); }
  // Returns the calls in order, with the arguments of a call joined by single spaces as the
  // script's echo writes them. Text after the last line feed is left out.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    const std::string text = test::ReadFile(dir_ / "calls");
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      calls.push_back(text.substr(at, end - at));
    return calls;
  }

 private:
  // The order matters: path_ needs the folder, and the variables need both. Destruction runs
  // backwards, so the variables go before the folder is removed.
  test::TempFolder dir_;
  std::string path_;
  test::ScopedEnv pathVariable_;
  test::ScopedEnv dirVariable_;
};

// The exact command lines expected in the log. The "--" ends the options, so a unit name cannot be
// read as one. With --no-block systemctl returns before the job is done, which is why queries
// follow a stop or start.
const std::string kQuery = "is-active -- kqpcbase.service";
const std::string kStop = "stop --no-block -- kqpcbase.service";
const std::string kStart = "start --no-block -- kqpcbase.service";

// Measures on the clock that ScopedClock installed, not in real time, so waits can be checked at
// their nominal length while the test runs faster.
long long LogicalMs(Clock::TimePoint start) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - start).count();
}

class CapiDriverServiceTest : public ::testing::Test {
 protected:
  // The clock is declared before the scope that installs it and therefore outlives it.
  ScaledClock clock_{10};
  ScopedClock scope_{clock_};
  FakeSystemctl systemctl_;
};

// The calls serve twice: as the expected log and as the source of the number of polls from which
// the minimum duration is worked out.
struct SwitchCase {
  const char* name;
  bool start;
  std::vector<std::string> states;
  bool refuse;
  int result;
  std::vector<std::string> calls;
};

// The first query decides whether anything must be done; a unit already in the wanted state gets
// no stop or start. After the command come at most four polls. The third may still bring success,
// but a unit found stopped at the fourth counts as timed out, as the two cases at the end of the
// table show.
TEST_F(CapiDriverServiceTest, SwitchesTheUnitWithinFourPolls) {
  const std::string q = kQuery;
  const SwitchCase cases[] = {
      {"stops", false, {"active", "deactivating", "inactive"}, false, 0, {q, kStop, q, q}},
      {"already stopped", false, {"inactive"}, false, 0, {q}},
      {"failed counts as stopped", false, {"failed"}, false, 0, {q}},
      {"starts", true, {"failed", "activating", "active"}, false, 0, {q, kStart, q, q}},
      {"already running", true, {"active"}, false, 0, {q}},
      {"stop refused", false, {"active"}, true, 1, {q, kStop}},
      {"status unreadable", false, {"what?"}, false, 1, {q}},
      {"never stops", false, {"active", "deactivating"}, false, 2, {q, kStop, q, q, q, q}},
      {"stopped only at the fourth query",
       false,
       {"active", "deactivating", "deactivating", "deactivating", "inactive"},
       false,
       2,
       {q, kStop, q, q, q, q}},
      {"stopped at the third query",
       false,
       {"active", "deactivating", "deactivating", "inactive"},
       false,
       0,
       {q, kStop, q, q, q}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each case starts with an empty log, no queries counted and no refusal. It
    // stands in front of the fixture's own fake on PATH.
    FakeSystemctl systemctl;
    systemctl.States(c.states);
    if (c.refuse) systemctl.Refuse();
    const Clock::TimePoint start = GetClock().Now();
    EXPECT_EQ(SwitchService("kqpcbase.service", c.start), c.result);
    EXPECT_EQ(systemctl.Calls(), c.calls);
    // With more than one call, the first query and the stop or start are not polls: six calls make
    // 6 - 2 = 4 polls and at least 2000 ms, and a refused stop has 2 - 2 = 0. A single call is
    // just the first query, so 1 - 1 = 0.
    const long long polls = static_cast<long long>(c.calls.size()) - (c.calls.size() > 1 ? 2 : 1);
    EXPECT_GE(LogicalMs(start), polls * 500) << "500 ms before each poll";
  }
}

// The script logs the call before it hangs, so the log shows that the first query was made and
// that no stop followed it. Its exec turns the shell into the sleep, leaving one process to end.
TEST_F(CapiDriverServiceTest, AHangingSystemctlIsEndedAndCountsAsTimedOut) {
  systemctl_.States({"active"});
  systemctl_.Hang();
  const Clock::TimePoint start = GetClock().Now();
  // Two clocks are needed: the logical one shows that the whole timeout was granted, the real one
  // that the call did not sit out the script's sleep of 1000 real seconds.
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(SwitchService("kqpcbase.service", false), kServiceTimedOut);
  EXPECT_GE(LogicalMs(start), kSystemctlTimeout.count());
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20))
      << "ended, not waited for";
  EXPECT_EQ(systemctl_.Calls(), (std::vector<std::string>{kQuery}));
}

TEST_F(CapiDriverServiceTest, OnlyValidUnitNamesReachSystemctl) {
  // With "inactive" a stop would succeed at once, so a bad name that got through would show both
  // in the result and in the call log.
  systemctl_.States({"inactive"});
  for (const char* unit : {"", "-H host", "--user", "a b.service", "a;rm -rf x", ".hidden", "unit.",
                           "ünit.service", "x$(id).service"}) {
    SCOPED_TRACE(unit);
    EXPECT_FALSE(IsValidServiceUnit(unit));
    EXPECT_EQ(SwitchService(unit, false), kServiceFailed);
  }
  // Checked before the valid names, although those are only tested for their form and do not start
  // systemctl either.
  EXPECT_TRUE(systemctl_.Calls().empty());
  for (const char* unit :
       {"kqpcbase", "kqpcbase.service", "capi@1.service", "a-b_c:d\\x2d.service"})
    EXPECT_TRUE(IsValidServiceUnit(unit)) << unit;
}

TEST_F(CapiDriverServiceTest, WithoutSystemctlTheSwitchFails) {
  // Replaces the whole PATH, including the fixture's folder, so neither the fake nor an installed
  // systemctl can be found.
  test::ScopedEnv path("PATH", "/nonexistent");
  EXPECT_EQ(SwitchService("kqpcbase.service", false), kServiceFailed);
}

// A name without a type gets ".service" added. An absent, empty or invalid value gives an empty
// unit, and the driver then does not count as a service.
TEST(CapiServiceUnitTest, TheSettingsNameTheUnit) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: not there
    std::string unit;
  };
  const Case cases[] = {
      {"not there", nullptr, ""},
      {"empty", "", ""},
      {"a unit", "kqpcbase.service", "kqpcbase.service"},
      {"without a type", "kqpcbase", "kqpcbase.service"},
      {"not a unit name", "--now kqpcbase", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryStore registry;
    RegistryKey* key = registry.CreateKey(CSettings::SectionKeyPath(SettingsSection::kVersion));
    ASSERT_NE(key, nullptr);
    // A null pointer leaves the value out of the key, which is a different case from storing an
    // empty string.
    if (c.value) key->SetString(kCapiServiceUnitValue, c.value);
    EXPECT_EQ(CapiServiceUnit(registry), c.unit);
    EXPECT_EQ(RunsAsService(registry), !c.unit.empty());
  }
}

// --- The update over CAPI with the driver as a service -------------------------

class ServiceUpdateTest : public ::testing::Test {
 protected:
  // The channel is set before Open so that the link can use it. What Identify reports becomes the
  // settings the update works with. EXPECT is used because ASSERT returns from the function, which
  // a constructor does not allow.
  ServiceUpdateTest() {
    link_.SetTransparentChannel(&channel_);
    link_.Open(false);
    IdentificationInfo info;
    EXPECT_TRUE(link_.Identify(&info));
    settings_.Version = info.version;
    settings_.Controller = info.type;
    settings_.UpdateType = info.update;
    view_.SetPath(test::MakeUpdateFile(dir_.Path(), "com.dat", "KBQ-V2", "010400",
                                       {test::FirmwareImage(200, "01.04.00", 1)}));
  }
  // Closes the link while the channel still exists. channel_ is declared after link_ and would
  // otherwise be destroyed first.
  ~ServiceUpdateTest() override { link_.Close(); }

  // Queues the answers for the coming message boxes in the order they appear, then runs the
  // update. Setting serviceUnit makes the procedure switch the service.
  bool Transmit(std::vector<MR> answers) {
    ui_.QueueAnswers(std::move(answers));
    UpdateProcedure::Options options;
    options.capi = &channel_;
    options.serviceUnit = "kqpcbase.service";
    return UpdateProcedure(link_, settings_, view_, ui_.Services(), options).Transmit();
  }

  // The order follows the dependencies: the simulated controller takes the clock, the link takes
  // the services of ui_, and the channel takes the link.
  ScaledClock clock_{20};
  ScopedClock scope_{clock_};
  FakeSystemctl systemctl_;
  test::TempFolder dir_;
  test::PtyLink ports_{9};  // no serial port answers
  test::SimControllerLibrary sim_{&clock_};
  test::RecordingUi ui_;
  test::RecordingPageView view_;
  CSettings settings_;
  DeviceLink link_{3, 19200, 1, ui_.Services()};
  CapiTransparentLink channel_{link_};
};

TEST_F(ServiceUpdateTest, AServiceThatDoesNotStopIsStartedAgainAndTheUpdateStops) {
  ASSERT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  const long registrations = sim_.Counter("registrations");
  // One query reads "active" before the stop and four polls read "deactivating", which times out.
  // The start then reads the fifth "deactivating", issues its command and reads "active". That
  // makes 6 + 3 = 9 calls, with the stop at index 1 and the start at index 7.
  systemctl_.States({"active", "deactivating", "deactivating", "deactivating", "deactivating",
                     "deactivating", "active"});
  EXPECT_FALSE(Transmit({MR::kYes, MR::kYes}));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kDisableCapiController,
                                           MessageId::kCapiNotDisconnected}));
  const std::vector<std::string> calls = systemctl_.Calls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[1], kStop);
  EXPECT_EQ(calls[7], kStart);
  EXPECT_EQ(sim_.Counter("disables"), 0) << "the service path leaves the controller alone";
  EXPECT_EQ(sim_.Counter("registrations"), registrations + 1) << "released, registered again";
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  // No frame with either code reached the device, so the update ended before sending any of them.
  EXPECT_EQ(sim_.FramesToDevice(0x90) + sim_.FramesToDevice(0x91), 0);
}

TEST_F(ServiceUpdateTest, AfterAFailedSearchTheServiceIsStartedAndTheLinkIsBack) {
  // The stop uses "active" and, after its command, "inactive". The start uses the second
  // "inactive" and then "active". So both switches succeed at their first poll and make three
  // calls each.
  systemctl_.States({"active", "inactive", "inactive", "active"});
  // Yes to the update, yes to disabling the CAPI, no to searching again.
  EXPECT_FALSE(Transmit({MR::kYes, MR::kYes, MR::kNo}));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kDisableCapiController,
                                           MessageId::kSearchAgain, MessageId::kDeviceNotFound}));
  const std::vector<std::string> calls = systemctl_.Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{kQuery, kStop, kQuery, kQuery, kStart, kQuery}));
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  // The mode alone would not show that the link works again, so the device is asked once more.
  EXPECT_TRUE(link_.Identify());
}

}  // namespace
}  // namespace lumo
