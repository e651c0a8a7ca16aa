#include "app/main_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "device_link/capi_link_control.h"
#include "device_link/self_test_message.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "resources/string_table.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sim_controller_library.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "ui_port/message_codes.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

class NoLamps : public LampDisplay {
 public:
  void ShowLampIcon(int, int) override {}
};

// The program's objects against the simulated telephone system on a
// pseudo-terminal linked as COM2 (the default port); COM7 is a linked
// pseudo-terminal that never answers.
class MainObjectsTest : public ::testing::Test {
 protected:
  MainObjectsTest() : clock_(10), scope_(clock_) {
    fs::create_directories(dir_ / "c");
    setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
    silentPort_ = std::make_unique<test::PtyLink>(7);
  }
  ~MainObjectsTest() override {
    simulator_.reset();
    device_.reset();
    silentPort_.reset();
    unsetenv("LUMO_DRIVE_C");
  }

  void StartDevice(sim::SimOptions options = {}) {
    simulator_.reset();
    device_ = std::make_unique<sim::SimDevice>(options);
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    ASSERT_TRUE(silentPort_->LinkAlso(2, simulator_->SlavePath()));
  }

  MainObjects::Options Options() {
    MainObjects::Options options;
    options.registryPath = (dir_ / "registry.reg").string();
    options.lamps = &lamps_;
    options.snapshotFolder = (dir_ / "snapshots").string();
    options.ui = ui_.Services();
    return options;
  }

  ScaledClock clock_;
  ScopedClock scope_;
  test::RecordingUi ui_;
  NoLamps lamps_;
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  std::unique_ptr<test::PtyLink> silentPort_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
};

TEST_F(MainObjectsTest, StartupIdentifiesTheDeviceIntoTheSettingsAndSetsTheGroupCallCode) {
  struct Case {
    const char* type;
    const char* groupCall;
  } cases[] = {{"PTT_NL", "6"}, {"KBQ-V2", "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    sim::SimOptions options;
    options.type = c.type;
    StartDevice(options);
    ui_.Clear();
    MainObjects objects(Options());
    ASSERT_TRUE(objects.SearchTelephoneSystem());
    EXPECT_TRUE(ui_.MessageIds().empty());
    const CSettings& settings = objects.Settings();
    EXPECT_EQ(settings.Version, "01.03.36");
    EXPECT_EQ(settings.VersionDate, "15.03.01 10:30");
    EXPECT_EQ(settings.Controller, c.type);
    EXPECT_EQ(settings.UpdateType, "COM");
    EXPECT_EQ(objects.Link().GroupCallDigits(), c.groupCall);
    auto progress = ui_.ProgressCalls();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().id, ProgressTextId::kSearchingDevice);
    EXPECT_EQ(progress.front().percent, 20);
    EXPECT_EQ(progress.back().id, kProgressClose);
    bool connecting = false;
    for (auto& p : progress)
      connecting |= p.id == ProgressTextId::kIdentifyingDevice && p.percent == 70;
    EXPECT_TRUE(connecting);
  }
}

TEST_F(MainObjectsTest, SpeedDialsAreReadFromTheDeviceIntoTheDirectory) {
  StartDevice();
  sim::SimConfig config = device_->Config();
  config.SetSpeedDial(0, "0301234567");
  config.SetSpeedDial(39, "112");
  device_->SetConfig(config);
  MainObjects objects(Options());
  ASSERT_TRUE(objects.SearchTelephoneSystem());
  ui_.Clear();
  ASSERT_TRUE(objects.ReadSpeedDials());
  EXPECT_EQ(objects.SpeedDials().GetNumber(0), "0301234567");
  EXPECT_EQ(objects.SpeedDials().GetNumber(39), "112");
  EXPECT_FALSE(objects.SpeedDials().IsUsed(1));
  auto progress = ui_.ProgressCalls();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].id, ProgressTextId::kReadingSpeedDials);
  EXPECT_EQ(progress[0].percent, 50);
  EXPECT_EQ(progress[1].id, kProgressClose);
}

TEST_F(MainObjectsTest, SelfTestCodesShowTheirMessageAndEveryFaultEndsTheSearch) {
  struct Case {
    int code;
    std::optional<MessageId> message;  // none: no message
    bool found;
  } cases[] = {
      {0, std::nullopt, true},
      {1, MessageId::kSelfTestLowerRom, false},
      {2, MessageId::kSelfTestUpperRom, false},
      {3, std::nullopt, false},
      {7, MessageId::kSelfTestSicofi, false},
      {9, MessageId::kSelfTestFifoOrUsb, false},
      {10, MessageId::kSelfTestRs232, false},
      {11, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    sim::SimOptions options;
    options.selfTestCode = c.code;
    StartDevice(options);
    ui_.Clear();
    MainObjects objects(Options());
    EXPECT_EQ(objects.SearchTelephoneSystem(), c.found);
    auto messages = ui_.Messages();
    if (!c.message) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].id, c.message);
      EXPECT_EQ(messages[0].tone, Tone::kWarning);
      EXPECT_EQ(messages[0].buttons, ButtonSet::kOk);
    }
    EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);
  }
}

TEST_F(MainObjectsTest, WithoutADeviceTheSearchAsksAgainThenReportsDeviceNotFound) {
  ui_.SetDefaultAnswer(MessageResult::kNo);
  MainObjects objects(Options());
  EXPECT_FALSE(objects.SearchTelephoneSystem());
  // kDeviceNotFound comes with its texts: the port's detail follows the explanation.
  auto messages = ui_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, MessageId::kSearchAgain);
  EXPECT_EQ(messages[1].text, LoadString(MessageId::kDeviceNotFound));
  EXPECT_EQ(messages[1].tone, Tone::kError);
  EXPECT_EQ(messages[1].buttons, ButtonSet::kOk);
  EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);
  EXPECT_EQ(objects.Settings().Controller, "");
  // The rest of the program still works: the report takes lines.
  objects.LoadKeptStatusReportAndWelcome();
  EXPECT_EQ(objects.StatusReport().Count(), 1u);
}

TEST_F(MainObjectsTest, ExitStoresActiveSlotWindowRectAndTheKeptReportInTheRegistry) {
  {
    MainObjects objects(Options());
    objects.Settings().Flags = kFlagKeepStatusReport;
    objects.LoadKeptStatusReportAndWelcome();
    objects.StatusReport().AddEntry("Llamada", 1);
    objects.SaveOnExit(2, WindowRectangle{120, 80, 700, 500});
  }
  std::string registry = ReadFile(dir_ / "registry.reg");
  EXPECT_NE(registry.find("\"ActiveSlot\"=dword:00000002"), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"WindowRect\"=\"120,80,700,500\""), std::string::npos);
  std::string report = ReadFile(dir_ / "c" / "Lumo.txt");
  EXPECT_EQ(report.substr(0, 2), "2\n");

  // The next start continues the report and adds one welcome line.
  MainObjects again(Options());
  EXPECT_EQ(again.Settings().ActiveSlot, 2u);
  again.LoadKeptStatusReportAndWelcome();
  auto lines = again.StatusReport().Snapshot();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].message, "Llamada");
  EXPECT_EQ(lines[2].message, LoadString(StringId::kWelcomeLine));
}

// A registry file the program could not read completely is said in the status
// report right after the welcome line; a sound one adds nothing.
TEST_F(MainObjectsTest, ADamagedRegistryFileIsNotedAfterTheWelcomeLine) {
  {
    MainObjects objects(Options());
    objects.LoadKeptStatusReportAndWelcome();
    EXPECT_EQ(objects.StatusReport().Count(), 1u);
  }
  std::ofstream(dir_ / "registry.reg") << "not a registry export\n";
  MainObjects objects(Options());
  objects.LoadKeptStatusReportAndWelcome();
  auto lines = objects.StatusReport().Snapshot();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, LoadString(StringId::kWelcomeLine));
  EXPECT_NE(lines[1].message.find((dir_ / "registry.reg").string()), std::string::npos)
      << lines[1].message;
  EXPECT_NE(lines[1].message.find(LoadString(StringId::kRegistryKeptAsBad)), std::string::npos);
  EXPECT_EQ(lines[1].extension, "");
}

// A speed dial file of another kind is kept as it is, and the report says so
// once at start.
TEST_F(MainObjectsTest, ASpeedDialFileThatIsLeftAloneIsNotedAtStart) {
  const std::string foreign = "0301234\n0409876\n";
  std::ofstream(dir_ / "c" / "Lumo.hdl") << foreign;
  {
    MainObjects objects(Options());
    objects.LoadSpeedDialFile();
    objects.LoadKeptStatusReportAndWelcome();
    auto lines = objects.StatusReport().Snapshot();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].message.find((dir_ / "c" / "Lumo.hdl").string()), std::string::npos)
        << lines[1].message;
    EXPECT_NE(lines[1].message.find("byte 8"), std::string::npos) << lines[1].message;
    objects.SpeedDials().SetNumber(0, "0301234");
  }
  EXPECT_EQ(ReadFile(dir_ / "c" / "Lumo.hdl"), foreign);
}

// A kept report too long to load whole: the last lines are loaded and the
// report says that the older ones were left out (they stay in the file).
TEST_F(MainObjectsTest, AKeptReportTooLongToLoadWholeIsNoted) {
  std::string text = "10005\n";
  for (int n = 0; n < 10005; ++n) text += "Llamada " + std::to_string(n) + "\t1\td\tt\n";
  const fs::path file = dir_ / "c" / "Lumo.txt";
  std::ofstream(file) << text;
  MainObjects objects(Options());
  objects.Settings().Flags = kFlagKeepStatusReport;
  objects.LoadKeptStatusReportAndWelcome();
  auto lines = objects.StatusReport().Snapshot();
  ASSERT_EQ(lines.size(), CStatusReport::kMaxLoadedLines + 2);
  EXPECT_EQ(lines.front().message, "Llamada 5");
  EXPECT_EQ(lines[lines.size() - 2].message, LoadString(StringId::kWelcomeLine));
  const std::string& note = lines.back().message;
  EXPECT_NE(note.find(file.string()), std::string::npos) << note;
  EXPECT_NE(note.find(" 10000 "), std::string::npos) << note;
  EXPECT_EQ(ReadFile(file), text);
}

// The settings file cannot be written at the end (a file stands where its
// folder should be: root cannot write there either).
class SettingsSaveFailureTest : public MainObjectsTest {
 protected:
  SettingsSaveFailureTest() { std::ofstream(blocker_) << "not a folder"; }

  MainObjects::Options BlockedOptions() {
    MainObjects::Options options = Options();
    options.registryPath = registryPath_;
    return options;
  }

  // The retry questions shown, each checked for the file and the reason.
  std::function<void(const test::RecordingUi::Message&)> CountQuestions(int& asked) {
    return [this, &asked](const test::RecordingUi::Message& message) {
      if (message.buttons != ButtonSet::kRetryCancel) return;
      ++asked;
      EXPECT_EQ(message.text, LoadString(MessageId::kSettingsNotSaved));
      EXPECT_NE(message.explanation.find(registryPath_), std::string::npos) << message.explanation;
      EXPECT_NE(message.explanation.find(std::generic_category().message(ENOTDIR)),
                std::string::npos)
          << message.explanation;
    };
  }

  fs::path blocker_ = dir_ / "config";
  std::string registryPath_ = (blocker_ / "registry.reg").string();
};

TEST_F(SettingsSaveFailureTest, TheUserMayMakeRoomAndTryAgain) {
  int asked = 0;
  auto check = CountQuestions(asked);
  ui_.SetMessageHook([&](const test::RecordingUi::Message& message) {
    check(message);
    if (asked == 2) {  // the user clears the way while the second message shows
      fs::remove(blocker_);
      fs::create_directory(blocker_);
    }
  });
  ui_.SetDefaultAnswer(MessageResult::kRetry);
  testing::internal::CaptureStderr();
  {
    MainObjects objects(BlockedOptions());
    objects.SaveOnExit(3, WindowRectangle{1, 2, 3, 4});
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(asked, 2);
  EXPECT_NE(ReadFile(registryPath_).find("\"ActiveSlot\"=dword:00000003"), std::string::npos);
}

// Ending without the settings (the user's cancel, or the silent answer of a
// program ended by a signal) leaves the loss on the error output and in the
// trace, where it outlives the window.
TEST_F(SettingsSaveFailureTest, EndingWithoutThemIsSaidOnTheErrorOutputAndInTheTrace) {
  const std::string trace = (dir_ / "trace.txt").string();
  ASSERT_TRUE(SetTraceFile(trace));
  int asked = 0;
  ui_.SetMessageHook(CountQuestions(asked));
  testing::internal::CaptureStderr();
  { MainObjects objects(BlockedOptions()); }
  const std::string error = testing::internal::GetCapturedStderr();
  SetTraceFile("");
  EXPECT_EQ(asked, 1);
  std::string expected = LoadString(StringId::kSettingsLost);
  expected.replace(expected.find("%2"), 2, std::generic_category().message(ENOTDIR));
  expected.replace(expected.find("%1"), 2, registryPath_);
  EXPECT_EQ(error, expected + "\n");
  EXPECT_NE(ReadFile(trace).find("Settings of this session not saved: " + registryPath_),
            std::string::npos)
      << ReadFile(trace);
  EXPECT_TRUE(fs::is_regular_file(blocker_));
}

TEST_F(MainObjectsTest, SessionEndKeepsThePreviousActiveSlot) {
  {
    MainObjects objects(Options());
    objects.SaveOnExit(1, WindowRectangle{10, 10, 0, 0});
  }
  {
    MainObjects objects(Options());
    objects.SaveOnSessionEnd(WindowRectangle{300, 200, 900, 600});
  }
  MainObjects objects(Options());
  EXPECT_EQ(objects.Settings().ActiveSlot, 1u);
  EXPECT_EQ(objects.Settings().WindowRect.left, 300);
  EXPECT_EQ(objects.Settings().WindowRect.top, 200);
}

TEST_F(MainObjectsTest, DataFilesOpenOnTheMappedDriveAndBadOnesAreReported) {
  {
    MainObjects objects(Options());
    EXPECT_TRUE(objects.OpenAddressBook());
    objects.OpenChargeTable();
    EXPECT_TRUE(ui_.MessageIds().empty());
    EXPECT_EQ(objects.Addresses().AreaCode(), "030");
  }
  EXPECT_TRUE(fs::exists(dir_ / "c" / "Lumoadr.dbf"));
  EXPECT_TRUE(fs::exists(dir_ / "c" / "LumoCharge.dbf"));

  // Files of another kind are reported and left as they are.
  for (const char* name : {"bad_addresses.dbf", "bad_charges.dbf"}) {
    std::ofstream(dir_ / "c" / name) << "no table";
  }
  MainObjects objects(Options());
  objects.Settings().AddressFile = "C:\\bad_addresses.dbf";
  objects.Settings().ChargeFile = "C:\\bad_charges.dbf";
  EXPECT_FALSE(objects.OpenAddressBook());
  objects.OpenChargeTable();
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kAddressBookNotOpened, MessageId::kChargeFileNotOpened}));
  EXPECT_EQ(ReadFile(dir_ / "c" / "bad_charges.dbf"), "no table");
}

// A call the device reports at its end reaches the charge table on the
// indication thread.
TEST_F(MainObjectsTest, ReportedCallsAreStoredInTheChargeTable) {
  StartDevice();
  MainObjects objects(Options());
  objects.OpenChargeTable();
  ASSERT_TRUE(objects.SearchTelephoneSystem());
  ASSERT_TRUE(device_->EndCall(1, 4, 75, "0301234567"));
  // 100 s of the program clock: 10 s real, reached only when something is broken.
  test::WaitUntil([&] { return objects.Charges().RecordCount() != 0; }, std::chrono::seconds(100));
  ASSERT_EQ(objects.Charges().RecordCount(), 1);
  EXPECT_EQ(objects.Charges().SumUnits(1), 4u);
  EXPECT_EQ(objects.Charges().SumDuration(1), 75u);
}

// The call hooks run on the simulated telephone system's calls; the caller
// is named from the address book on the user interface thread (here the
// test's own, which runs what is posted to it while it waits), and the
// charge record still reaches the table.
TEST_F(MainObjectsTest, CallHooksRunOnTheDevicesCallsWithTheNameFromTheAddressBook) {
  StartDevice();
  fs::path hooks = dir_ / "hooks";
  fs::create_directories(hooks);
  fs::path log = hooks / "log";
  for (const char* event : {"ring", "charge-record"}) {
    std::ofstream(hooks / event) << "#!/bin/sh\necho \"$LUMO_EVENT $LUMO_EXTENSION $LUMO_NUMBER "
                                    "$LUMO_NAME $LUMO_UNITS\" >> \""
                                 << log.string() << "\"\n";
    fs::permissions(hooks / event, fs::perms::owner_all);
  }
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
  MainObjects::Options options = Options();
  options.hookFolder = hooks.string();
  options.runOnUiThread = [&](std::function<void()> run) {
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(run));
  };
  // Runs what was posted to the user interface thread until the log has count lines.
  auto waitForLines = [&](std::size_t count) {
    return test::WaitUntil(
        [&] {
          std::vector<std::function<void()>> tasks;
          {
            std::lock_guard lock(postedMutex);
            tasks.swap(posted);
          }
          for (auto& task : tasks) task();
          std::size_t lines = 0;
          for (char c : ReadFile(log)) lines += c == '\n';
          return lines >= count;
        },
        Clock::Duration(100000));
  };
  MainObjects objects(options);
  ASSERT_TRUE(objects.OpenAddressBook());
  AddressRecord ana;
  ana[AddressRecord::kDesignation] = "Ana";
  ana[AddressRecord::kTelephone] = "030 1234567";
  ASSERT_EQ(objects.Addresses().Append(ana), AddressTable::kStored);
  objects.OpenChargeTable();
  ASSERT_TRUE(objects.SearchTelephoneSystem());

  ASSERT_TRUE(device_->RingExtension(1, "0301234567"));
  EXPECT_TRUE(waitForLines(1));
  ASSERT_TRUE(device_->EndCall(1, 4, 75, "0301234567"));
  EXPECT_TRUE(waitForLines(2));
  EXPECT_EQ(ReadFile(log), "ring 2 0301234567 Ana \ncharge-record 2 0301234567 Ana 4\n");
  EXPECT_EQ(objects.Charges().RecordCount(), 1);
  objects.CloseAll();
}

// With an ISDN controller the program reaches the device through the CAPI
// transparent link, without any COM port.
TEST_F(MainObjectsTest, StartupThroughTheCapiWithoutAComPort) {
  test::SimControllerLibrary controller(&clock_);
  MainObjects::Options options = Options();
  options.tryCapi = true;
  MainObjects objects(options);
  ASSERT_TRUE(objects.SearchTelephoneSystem());
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kTransparentOpen);
  EXPECT_FALSE(objects.Settings().Version.empty());
  EXPECT_TRUE(ui_.MessageIds().empty());

  // The operations of the firmware update reach the program's CAPI link.
  CapiLinkControl* capi = objects.Capi();
  ASSERT_NE(capi, nullptr);
  ASSERT_TRUE(capi->DisableCapi());
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kCapiReady);
  ASSERT_TRUE(capi->EnableCapi());
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kTransparentOpen);
  // The block end of a CAPI-type device: end the transparent mode, release
  // the application, wait for the driver, register again and reopen.
  ASSERT_TRUE(capi->EndTransparent());
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kCapiReady);
  capi->Shutdown();
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kCapiNotLoaded);
  EXPECT_TRUE(capi->WaitForCapiReload());
  ASSERT_TRUE(capi->Initialise());
  ASSERT_TRUE(capi->OpenTransparent());
  EXPECT_TRUE(objects.Link().Identify());

  objects.CloseAll();
  EXPECT_EQ(objects.Link().LinkMode(), LinkMode::kCapiNotLoaded);
}

// The settings dialog's pages reach the transfers; a snapshot names the
// device the program identified.
TEST_F(MainObjectsTest, TransfersKeepTheirSnapshotsInTheConfiguredFolder) {
  StartDevice();
  MainObjects objects(Options());
  ASSERT_TRUE(objects.SearchTelephoneSystem());
  struct Page : ConfigurationView {
    void ShowConfiguration(const CSettings&) override {}
    void WriteConfiguration(CSettings& settings) override { settings.Msns.SetMsn(0, 0, "12"); }
  } page;
  ASSERT_TRUE(objects.Transfer().LoadExtensions(page));
  ASSERT_TRUE(objects.Transfer().TransmitExtensions(page));
  EXPECT_EQ(device_->Config().Msn(0, 0), "12");
  std::vector<SnapshotStore::Entry> kept = objects.Snapshots().List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::path(kept[0].path).parent_path(), dir_ / "snapshots");
  ASSERT_TRUE(kept[0].snapshot);
  EXPECT_EQ(kept[0].snapshot->deviceType, objects.Settings().Controller);
  EXPECT_EQ(kept[0].snapshot->firmwareVersion, "01.03.36");
  EXPECT_EQ(kept[0].snapshot->config.Msns.GetMsn(0, 0), "");
}

TEST_F(MainObjectsTest, WithoutTheCapiThereIsNoCapiLinkToDrive) {
  MainObjects objects(Options());
  EXPECT_EQ(objects.Capi(), nullptr);
}

TEST(MainObjectsSelfTest, MessageTable) {
  const std::optional<MessageId> expected[] = {std::nullopt,
                                               MessageId::kSelfTestLowerRom,
                                               MessageId::kSelfTestUpperRom,
                                               std::nullopt,
                                               MessageId::kSelfTestIsacPermanentInterrupt,
                                               MessageId::kSelfTestIsacNoInterrupt,
                                               MessageId::kSelfTestIsac,
                                               MessageId::kSelfTestSicofi,
                                               MessageId::kSelfTestNoCapi,
                                               MessageId::kSelfTestFifoOrUsb,
                                               MessageId::kSelfTestRs232,
                                               std::nullopt};
  for (int code = 0; code < 12; ++code) EXPECT_EQ(SelfTestMessage(code), expected[code]);
}

}  // namespace
}  // namespace lumo
