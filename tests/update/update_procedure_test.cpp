// The firmware update against the simulated telephone system: over the
// serial line (a pseudo-terminal) and through the simulated ISDN controller's
// CAPI, with update files made by srec_cat.
#include "update/update_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "capi/capi_library.h"
#include "capi/capi_transparent_link.h"
#include "device_link/device_link.h"
#include "platform/clock.h"
#include "resources/string_table.h"
#include "settings/settings.h"
#include "settings/snapshot_store.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sim_controller_library.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/update/update_fixtures.h"
#include "update/update_file.h"
#include "update/update_log.h"

namespace lumo {
namespace {

using test::FirmwareImage;
using test::MakeUpdateFile;
using MR = MessageResult;

// Request codes under which both simulators count what reaches the telephone system. The tests
// compare these counts with the calls a run should have made, so a request sent too often or too
// early shows up here even when the run ends well.
constexpr std::uint8_t kReset = 0x90;
constexpr std::uint8_t kUpdateBlock = 0x91;
constexpr std::uint8_t kIdentify = 0x09;

std::string Text(StringId id) {
  return LoadString(id);
}

// Elapsed time on the clock the fixture installed, not wall time. A limit compared with this value
// must therefore be given in the same scaled time.
long long LogicalMs(Clock::TimePoint start) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - start).count();
}

std::size_t Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// What every update test shares: the clock, a folder, the recorded user and
// page, the live settings and the procedure's options.
class UpdateTestBase : public ::testing::Test {
 protected:
  explicit UpdateTestBase(unsigned scale) : clock_(scale), scope_(clock_) {}

  UpdateProcedure::Options Options() {
    UpdateProcedure::Options options;
    options.snapshots = &snapshots_;
    options.snapshotTiming.reportQuiet = Clock::Duration(500);
    options.logPath = dir_ / "update.log";
    return options;
  }
  // The assertion leaves only this helper, not the calling test, which then goes on with the
  // settings unfilled. What is stored here is the state before the update: the old version that
  // the log later names, and the UpdateType by which the procedure goes through the CAPI or over a
  // serial port.
  void Identify(DeviceLink& link) {
    IdentificationInfo info;
    ASSERT_TRUE(link.Identify(&info));
    settings_.Version = info.version;
    settings_.VersionDate = info.dateTime;
    settings_.Controller = info.type;
    settings_.UpdateType = info.update;
  }
  // Also points the page at the new file, so the next Transmit reads it without being told the
  // path. The header always says 010400, which the log shows as "01.04.00."; the version the
  // device reports afterwards comes from the images instead. A failed srec_cat is only recorded,
  // and the page then has an empty path.
  std::string File(const std::string& name, const std::vector<std::string>& images,
                   int dataPerRecord = 32) {
    std::string path = MakeUpdateFile(dir_.Path(), name, "KBQ-V2", "010400", images, dataPerRecord);
    EXPECT_FALSE(path.empty()) << "srec_cat (Debian package srecord) is needed";
    view_.SetPath(path);
    return path;
  }
  // Reads the log afresh on each call. Only text closed by a newline counts as a line: "a\nb\nc"
  // gives a and b, and an empty log gives no lines.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = UpdateLog(dir_ / "update.log").Text();
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }

  // The order of these members matters. The clock comes before the scope that installs it, and the
  // folder before the snapshot store whose path is built from it. Members of derived fixtures,
  // such as the links, are built after all of these and destroyed before them, so they never
  // outlive the clock, the recorded user or the settings.
  ScaledClock clock_;
  ScopedClock scope_;
  test::TempFolder dir_;
  SnapshotStore snapshots_{dir_ / "snapshots"};
  test::RecordingUi ui_;
  test::RecordingPageView view_;
  CSettings settings_;
};

// --- Over the serial line ----------------------------------------------------------

class SerialUpdateTest : public UpdateTestBase {
 protected:
  SerialUpdateTest() : UpdateTestBase(50) {
    // The simulator's terminal has to stand behind port 3 before the link, which is built for port
    // 3, is opened.
    EXPECT_TRUE(ports_.LinkAlso(3, simulator_.SlavePath()));
    link_.Open(false);
    Identify(link_);
    // The identification just made would otherwise be counted, and the refusal test expects a
    // count of zero for it.
    device_.ResetCounters();
  }
  ~SerialUpdateTest() override { link_.Close(); }

  // Clearing the recorded user first makes MessageIds describe this run alone, and the answers are
  // taken in the order the questions come. The page, the log and the device's counters are not
  // cleared, so a test that transmits several times sees their totals.
  bool Transmit(std::vector<MR> answers, UpdateProcedure::Options options) {
    ui_.Clear();
    ui_.QueueAnswers(std::move(answers));
    return UpdateProcedure(link_, settings_, view_, ui_.Services(), options).Transmit();
  }
  bool Transmit(std::vector<MR> answers = {MR::kYes}) { return Transmit(answers, Options()); }
  // Requests that change the telephone system.
  int Sent() const { return device_.SendsReceived(kReset) + device_.SendsReceived(kUpdateBlock); }

  test::PtyLink ports_{9};
  sim::SimDevice device_;
  sim::PtySimulator simulator_{device_};
  DeviceLink link_{3, 19200, 1, ui_.Services()};
};

TEST_F(SerialUpdateTest, ThreeBlocksRunTheBlockEndAfterTheFirstTwoAndTheNewVersionIsIdentified) {
  const std::string path =
      File("tres.dat", {FirmwareImage(600, "01.04.00", 1), FirmwareImage(300, "01.04.00", 2),
                        FirmwareImage(450, "01.04.00", 3)});
  // A second, independent reading of the same file gives the reference for the records the device
  // should have received.
  CUpdateFile expected(path);
  ASSERT_TRUE(expected.Open() && expected.LoadBlocks());
  ASSERT_EQ(expected.BlockCount(), 3);

  ASSERT_TRUE(Transmit());
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kUpdateFinished}));
  // A loader reset before every block, the block end after blocks 1 and 2.
  EXPECT_EQ(device_.SendsReceived(kReset), 3);
  // Two waits for three blocks: the status belongs to the gap before a next block, and the last
  // block has none.
  EXPECT_EQ(Count(view_.statuses, Text(StringId::kUpdateWaitingForDevice)), 2u);
  EXPECT_EQ(device_.UpdateBlocksCompleted(), 3);
  // Every stored record arrived, in the file's order.
  std::vector<std::vector<std::uint8_t>> records;
  // NextRecord moves position forward and returns zero or less at the end of the block, so
  // position has to start at 0 again for each block.
  for (int b = 0; b < 3; ++b) {
    std::size_t position = 0;
    for (std::vector<std::uint8_t> record; expected.NextRecord(b, position, record) > 0;)
      records.push_back(record);
  }
  EXPECT_EQ(device_.UpdateRecords(), records);

  // The telephone system runs the file's version; the page and the settings know it.
  EXPECT_EQ(device_.FirmwareVersion(), "01.04.00");
  EXPECT_EQ(settings_.Version, "01.04.00");
  // Joined from the two separate fields of the identification inside the image, "$Date: 20.06.02"
  // and "$Time: 09:15".
  EXPECT_EQ(settings_.VersionDate, "20.06.02 09:15");
  EXPECT_EQ(view_.shownVersion, "01.04.00");
  EXPECT_EQ(view_.statuses.back(), Text(StringId::kUpdateSucceeded));
  EXPECT_EQ(view_.progress.back(), 0);
  ASSERT_EQ(view_.lastUpdate.size(), 19u) << view_.lastUpdate;  // dd.mm.yyyy hh:mm:ss
  EXPECT_EQ(view_.lastUpdate[2], '.');
  EXPECT_EQ(view_.lastUpdate.substr(6, 2), "20") << "a four-digit year";

  // The configuration was kept first; the outcome is in the log.
  std::vector<SnapshotStore::Entry> kept = snapshots_.List();
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(kept[0].snapshot);
  EXPECT_EQ(kept[0].snapshot->reason, UpdateProcedure::kSnapshotReason);
  // The old version proves that the snapshot was taken before the new firmware ran.
  EXPECT_EQ(kept[0].snapshot->firmwareVersion, "01.03.36");
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // The fields are separated by tabs: file, type, the version from the file's header, the version
  // before, the version after, and the outcome. Starting and ending the search with a tab makes
  // the first and last of them match whole, and leaves the fields around them unchecked.
  EXPECT_NE(lines[0].find("\t" + path + "\tKBQ-V2\t01.04.00.\t01.03.36\t01.04.00\t" +
                          Text(StringId::kUpdateLogDone) + "\t"),
            std::string::npos)
      << lines[0];
}

// The 796 bytes give 49 x 16 = 784 plus 12. Each record stores four bytes beyond its data, hence
// 20 and 16, and the empty end record takes 4. The image lies below 64 KB, so no extended address
// record adds to the sum. The first record then gives 20 x 100 / 1000 = 2 percent.
TEST_F(SerialUpdateTest, ABlockOf1000BytesInRecordsOf20ShowsItsFirstStatusWith2Percent) {
  // 49 records of 16 data bytes and one of 12, then the end record:
  // 49 x 20 + 16 + 4 stored bytes.
  const std::string path = File("mil.dat", {FirmwareImage(796, "01.04.00", 4)}, 16);
  ASSERT_TRUE(Transmit());
  const auto first =
      std::find(view_.statuses.begin(), view_.statuses.end(), Text(StringId::kUpdateStarting));
  ASSERT_NE(first, view_.statuses.end());
  ASSERT_NE(first + 1, view_.statuses.end());
  const std::string expected =
      "EL bloque 1 de 1 se está enviando al equipo telefónico\nCopiando\t\t: 20 de 1000 "
      "Byte\nStatus\t\t\t\t: 2%";
  EXPECT_EQ(*(first + 1), expected);
  // The block index counts from 0, while the text shows it from 1.
  EXPECT_EQ(UpdateProcedure::BlockStatus(0, 1, 20, 1000), expected);
  EXPECT_EQ(view_.progress[1], 2) << "after the reset to 0";
  EXPECT_EQ(Count(view_.statuses, Text(StringId::kUpdateWaitingForDevice)), 0u);
}

TEST_F(SerialUpdateTest, AFailedRecordSendResetsTheTelephoneSystem) {
  File("dos.dat", {FirmwareImage(400, "01.04.00", 5), FirmwareImage(400, "01.04.00", 6)});
  device_.SetFailure(kUpdateBlock, sim::SimFailure::kReplyStatus, 4);
  EXPECT_FALSE(Transmit());
  const MessageList messages = ui_.MessageIds();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.front(), MessageId::kRunUpdate);
  EXPECT_EQ(messages.back(), MessageId::kUpdateFailed);
  // One send in total also means that the refused record is not repeated and that the second block
  // is never begun.
  EXPECT_EQ(device_.SendsReceived(kUpdateBlock), 1) << "the first refused record ends the block";
  EXPECT_EQ(device_.SendsReceived(kReset), 2)
      << "the loader reset, then the reset after the failure";
  // The reset is only sent when Transmit returns; the simulated restart follows in its own time,
  // so it has to be waited for.
  EXPECT_TRUE(test::WaitUntil([&] { return device_.Restarts() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(view_.statuses.back(), Text(StringId::kUpdateSendingReset));
  EXPECT_EQ(device_.FirmwareVersion(), "01.03.36");
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find(Text(StringId::kUpdateLogFailed)), std::string::npos);
}

TEST_F(SerialUpdateTest, RefusalsSendNothing) {
  const std::string path = File("uno.dat", {FirmwareImage(200, "01.04.00", 7)});
  struct Case {
    const char* name;
    std::vector<MR> answers;
    MessageList messages;
  };
  const Case cases[] = {
      {"No to the question", {MR::kNo}, {MessageId::kRunUpdate}},
      {"the close box", {MR::kCancel}, {MessageId::kRunUpdate}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Transmit(c.answers));
    EXPECT_EQ(ui_.MessageIds(), c.messages);
    EXPECT_EQ(view_.statuses.back(), Text(StringId::kUpdateCancelled));
    EXPECT_EQ(Sent(), 0);
    // Taking the snapshot would identify the device, so a zero here shows that the question comes
    // before the snapshot as well as before the update.
    EXPECT_EQ(device_.SendsReceived(kIdentify), 0) << "not even read";
  }
  EXPECT_TRUE(LogLines().empty()) << "no update was started";
  EXPECT_TRUE(snapshots_.List().empty());

  // A call on any extension: refused before the question, the lamps say so.
  ASSERT_TRUE(device_.RingExtension(2, "0301234567"));
  // Transmit judges by the lamp state the link holds, which follows the ringing with a delay.
  // Without this wait the run could start before the call is known and ask its question.
  ASSERT_TRUE(test::WaitUntil([&] { return link_.LampState(2) == CIndThread::kLampRinging; },
                              std::chrono::seconds(30)));
  EXPECT_FALSE(Transmit({MR::kYes}));
  // The queued Yes is never used, because the call is checked before the question. Unlike a No
  // from the user, this refusal leaves a line in the log.
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kUpdateCallActive}));
  EXPECT_EQ(Sent(), 0);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find(Text(StringId::kUpdateLogRefused)), std::string::npos);
}

TEST_F(SerialUpdateTest, IdentificationAfterTheRestartGivesUpAfterAMinute) {
  File("uno.dat", {FirmwareImage(200, "01.04.00", 8)});
  // Only identification goes silent; resets and records are still answered, so the run gets as far
  // as the restart. The fixture has already identified the device by now.
  device_.SetFailure(kIdentify, sim::SimFailure::kSilent);
  UpdateProcedure::Options options = Options();
  options.snapshots = nullptr;  // the snapshot would identify first
  const Clock::TimePoint start = GetClock().Now();
  EXPECT_FALSE(Transmit({MR::kYes}, options));
  const long long elapsed = LogicalMs(start);
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kRunUpdate, MessageId::kDeviceNotRecognised}));
  EXPECT_GE(device_.SendsReceived(kIdentify), 9) << "asked again and again";
  // The run has to last at least 67000 and less than 74000. The upper limit leaves room for an
  // attempt that begins just before the minute is over and still has to time out.
  EXPECT_GE(elapsed, 7000 + 60000);
  EXPECT_LT(elapsed, 7000 + 60000 + 7000) << "one more identification at most";
}

TEST_F(SerialUpdateTest, TheServiceButtonsReachTheTelephoneSystem) {
  UpdateProcedure procedure(link_, settings_, view_, ui_.Services(), Options());
  EXPECT_TRUE(procedure.LoopBackTest());
  EXPECT_TRUE(procedure.Test96kHz());
  EXPECT_EQ(device_.ServiceTests(), (std::vector<int>{0x61, 0x60}));
  EXPECT_TRUE(procedure.ResetDevice());
  EXPECT_TRUE(test::WaitUntil([&] { return device_.Restarts() == 1; }, std::chrono::seconds(30)));
}

// --- Through the simulated ISDN controller ---------------------------------------

class CapiUpdateTest : public UpdateTestBase {
 protected:
  CapiUpdateTest() : UpdateTestBase(25) {}
  // The link holds a pointer to channel_, which is declared after it and so destroyed before it.
  // Closing here happens while both still exist.
  ~CapiUpdateTest() override { link_.Close(); }

  // Called by each test rather than by the constructor, so that a test can set up the simulated
  // controller first. The channel must be handed over before the link opens, since the link is
  // expected to come up in transparent mode.
  void Open(bool capiTypeDevice) {
    if (capiTypeDevice) sim_.Set("capi_update", 1);
    link_.SetTransparentChannel(&channel_);
    link_.Open(false);
    ASSERT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
    Identify(link_);
  }
  bool Transmit(std::vector<MR> answers, UpdateProcedure::Options options) {
    ui_.Clear();
    ui_.QueueAnswers(std::move(answers));
    // The options are a copy, so the caller's own stay without the channel.
    options.capi = &channel_;
    return UpdateProcedure(link_, settings_, view_, ui_.Services(), options).Transmit();
  }

  test::PtyLink ports_{9};  // no serial port answers
  test::SimControllerLibrary sim_{&clock_};
  DeviceLink link_{3, 19200, 1, ui_.Services()};
  CapiTransparentLink channel_{link_};
};

TEST_F(CapiUpdateTest, ACapiTypeDeviceRebuildsTheTransparentLinkAfterEachBlock) {
  Open(true);
  ASSERT_EQ(settings_.UpdateType, "Capi");
  File("capi.dat", {FirmwareImage(500, "01.04.00", 1), FirmwareImage(300, "01.04.00", 2)});
  // Taken after Open, so that the registrations made for the first link do not count.
  const long registrations = sim_.Counter("registrations");
  ASSERT_TRUE(Transmit({MR::kYes}, Options()));
  // 10061 is not asked: the CAPI keeps the telephone system.
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kUpdateFinished}));
  EXPECT_EQ(sim_.FramesToDevice(kReset), 2);
  EXPECT_EQ(sim_.Counter("reloads"), 2) << "the telephone system restarted after each block";
  EXPECT_EQ(sim_.Counter("registrations"), registrations + 2) << "a new link after each block";
  EXPECT_EQ(sim_.Counter("disables"), 0);
  EXPECT_EQ(Count(view_.statuses, Text(StringId::kUpdateWaitingForDevice)), 0u);
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  EXPECT_EQ(settings_.Version, "01.04.00");
  EXPECT_TRUE(link_.Identify());
}

TEST_F(CapiUpdateTest, NoToDisablingTheCapiClosesTheFileAndSendsNothing) {
  Open(false);
  ASSERT_EQ(settings_.UpdateType, "COM");
  File("com.dat", {FirmwareImage(200, "01.04.00", 3)});
  // The first answer agrees to the update, the second refuses to disable the CAPI, a question that
  // comes up here because the device's type is COM.
  EXPECT_FALSE(Transmit({MR::kYes, MR::kNo}, Options()));
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kRunUpdate, MessageId::kDisableCapiController}));
  EXPECT_EQ(view_.statuses.back(), Text(StringId::kUpdateCancelled));
  EXPECT_EQ(sim_.FramesToDevice(kReset) + sim_.FramesToDevice(kUpdateBlock), 0);
  EXPECT_EQ(sim_.Counter("disables"), 0);
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  // The file is closed: it can go at once.
  EXPECT_TRUE(std::filesystem::remove(view_.UpdateFilePath()));
}

TEST_F(CapiUpdateTest, AComTypeDeviceIsUpdatedOnItsSerialPortAndGivenBackToTheCapi) {
  sim_.Set("serial_com", 4);  // a disabled CAPI lets the device answer on COM4
  Open(false);
  File("com.dat", {FirmwareImage(500, "01.04.00", 3), FirmwareImage(200, "01.04.00", 4)});
  ASSERT_TRUE(Transmit({MR::kYes, MR::kYes}, Options()));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kDisableCapiController,
                                           MessageId::kUpdateFinished}));
  // The CAPI is disabled once for the whole file, not once for each of the two blocks, and enabled
  // once at the end.
  EXPECT_EQ(sim_.Counter("disables"), 1);
  EXPECT_EQ(sim_.Counter("enables"), 1);
  EXPECT_EQ(sim_.FramesToDevice(kUpdateBlock), 0) << "the records went over the serial line";
  EXPECT_EQ(Count(view_.statuses, Text(StringId::kUpdateWaitingForDevice)), 1u);
  EXPECT_FALSE(link_.Serial().IsOpen());
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen) << "the link is back";
  EXPECT_EQ(settings_.Version, "01.04.00");
  IdentificationInfo info;
  // Asks the device itself over the restored link, since settings_ only shows what the procedure
  // stored.
  ASSERT_TRUE(link_.Identify(&info));
  EXPECT_EQ(info.version, "01.04.00");
}

TEST_F(CapiUpdateTest, WithoutTheTelephoneSystemOnASerialPortTheCapiIsEnabledAgain) {
  Open(false);
  File("com.dat", {FirmwareImage(200, "01.04.00", 3)});
  UpdateProcedure::Options options = Options();
  options.snapshots = nullptr;
  // Yes, disable the CAPI; no, do not search again.
  EXPECT_FALSE(Transmit({MR::kYes, MR::kYes, MR::kNo}, options));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kRunUpdate, MessageId::kDisableCapiController,
                                           MessageId::kSearchAgain, MessageId::kDeviceNotFound}));
  // The failed search ends with the same pair of calls as a successful update, so the controller
  // is not left disabled.
  EXPECT_EQ(sim_.Counter("disables"), 1);
  EXPECT_EQ(sim_.Counter("enables"), 1);
  EXPECT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen) << "the link is back";
  EXPECT_EQ(sim_.FramesToDevice(kReset) + sim_.FramesToDevice(kUpdateBlock), 0);
  EXPECT_TRUE(link_.Identify());
}

}  // namespace
}  // namespace lumo
