// The device link against the simulated telephone system, reached in-process:
// the retry rules, the command set's layouts and the device's own messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/device_link/recording_sinks.h"
#include "tests/device_link/sim_link_fixture.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using sim::SimFailure;
using test::SimLinkFixture;

// The tests take start from clock_.Now() while this reads GetClock(), so both must run on the same
// time base.
Clock::Duration Since(Clock::TimePoint start) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - start);
}

// --- Retries and results -----------------------------------------------------------

struct RetryCase {
  const char* name;
  // Request code that gets the failure and whose sends are counted. It has to be the code that
  // command sends, or the row would test nothing.
  std::uint8_t code;
  SimFailure failure;
  // Its meaning depends on failure: the number of the send that gets the answer for
  // kAnswerOnNthSend, the status byte itself for kReplyStatus.
  int param;
  std::function<bool(DeviceLink&)> command;
  // Counts the first send too, so 3 means two resends.
  int sends;
  bool succeeds;
  // The exact ids shown to the user, in order. An empty list demands that nothing is shown.
  MessageList messages;
};

// Keeps the case's name (not its bytes, which hold addresses) in test listings.
void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.name;
}

// This and the next five functions give link calls with different arguments one common signature,
// so that the table can hold them. The values read are dropped, since the table checks success,
// sends and messages only.
bool ReadLines(DeviceLink& link) {
  ExtensionValues values{};
  return link.ReadExternalLines(values);
}
bool ReadMsns(DeviceLink& link) {
  MsnTable msns;
  return link.ReadMsns(msns);
}
bool ReadSpeedDials(DeviceLink& link) {
  SpeedDialList list;
  return link.ReadSpeedDials(list);
}
bool ReadClipClir(DeviceLink& link) {
  ClipClirTable table{};
  return link.ReadClipClir(table);
}
bool WriteGroupCall(DeviceLink& link) {
  return link.WriteGroupCall({1, 1, 0, 0});
}
bool SelfTest(DeviceLink& link) {
  int code = -1;
  return link.ReadSelfTest(code);
}

// Silence and garbled replies lead to another send, up to three in all. A reply that arrives
// intact but carries an error status, or lacks bytes, ends the request after the first send. In
// the row Busy, status 3 gives one send, a false result and kExtensionBusy. Identify is the
// exception among the silent rows: it fails without a message.
const RetryCase kRetryCases[] = {
    {"AnswerOnSecondSend", 0x02, SimFailure::kAnswerOnNthSend, 2, ReadLines, 2, true, {}},
    {"AnswerOnThirdSend", 0x02, SimFailure::kAnswerOnNthSend, 3, ReadLines, 3, true, {}},
    {"NeverAnswered", 0x02, SimFailure::kSilent, 0, ReadLines, 3, false, {MessageId::kNoReply}},
    {"SelfTestNeverAnswered",
     0x0A,
     SimFailure::kSilent,
     0,
     SelfTest,
     3,
     false,
     {MessageId::kNoReply}},
    {"IdentifyNeverAnsweredShowsNothing",
     0x09,
     SimFailure::kSilent,
     0,
     [](DeviceLink& l) { return l.Identify(); },
     3,
     false,
     {}},
    {"GarbledReplyIsResent", 0x07, SimFailure::kGarbleReply, 1, ReadClipClir, 2, true, {}},
    {"Busy", 0x01, SimFailure::kReplyStatus, 3, ReadMsns, 1, false, {MessageId::kExtensionBusy}},
    {"NoConnection",
     0x84,
     SimFailure::kReplyStatus,
     1,
     WriteGroupCall,
     1,
     false,
     {MessageId::kNoConnectionPossible}},
    {"InternalError",
     0x84,
     SimFailure::kReplyStatus,
     2,
     WriteGroupCall,
     1,
     false,
     {MessageId::kInternalError}},
    {"TransmissionProblem",
     0x84,
     SimFailure::kReplyStatus,
     4,
     WriteGroupCall,
     1,
     false,
     {MessageId::kTransmissionProblem}},
    {"NotSupported",
     0x84,
     SimFailure::kReplyStatus,
     255,
     WriteGroupCall,
     1,
     false,
     {MessageId::kServiceUnavailable}},
    // A reply shorter than its layout is refused at once.
    {"ShortReply",
     0x05,
     SimFailure::kShortReply,
     10,
     ReadSpeedDials,
     1,
     false,
     {MessageId::kTransmissionProblem}},
    // A reply without its status byte carries no self-test code either.
    {"SelfTestWithoutStatus",
     0x0A,
     SimFailure::kNoStatusReply,
     0,
     SelfTest,
     1,
     false,
     {MessageId::kTransmissionProblem}},
    {"WriteWithoutStatus",
     0x84,
     SimFailure::kNoStatusReply,
     0,
     WriteGroupCall,
     1,
     false,
     {MessageId::kTransmissionProblem}},
};

// The fixture already brings the googletest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add that base a second time.
class RetryTest : public SimLinkFixture, public ::testing::WithParamInterface<RetryCase> {};

// The link is opened before the failure is set, so that opening is not disturbed, and the counters
// and messages are cleared in between, so that only the command under test is counted.
TEST_P(RetryTest, SendsAndReports) {
  const RetryCase& c = GetParam();
  OpenLink();
  device_.ResetCounters();
  ui_.Clear();
  device_.SetFailure(c.code, c.failure, c.param);
  EXPECT_EQ(c.command(link_), c.succeeds);
  EXPECT_EQ(device_.SendsReceived(c.code), c.sends);
  EXPECT_EQ(ui_.MessageIds(), c.messages);
}

// Names the cases after their rows. googletest wants these names unique and made of letters,
// digits and underscores, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Table, RetryTest, ::testing::ValuesIn(kRetryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SimLinkTest : public SimLinkFixture {};

TEST_F(SimLinkTest, ReplyOnTheSecondSendTakesOneTimeOut) {
  OpenLink();
  device_.SetFailure(0x04, SimFailure::kAnswerOnNthSend, 2);
  Clock::TimePoint start = clock_.Now();
  ExtensionValues group{};
  EXPECT_TRUE(link_.ReadGroupCall(group));
  Clock::Duration elapsed = Since(start);
  // The first send must run into its full time-out of 2000 ms. The upper limit stays below two
  // time-outs (4000 ms), so the second send has to be answered without a further wait.
  EXPECT_GE(elapsed, 2000ms);
  EXPECT_LT(elapsed, 3900ms);
}

TEST_F(SimLinkTest, UnansweredRequestIsSentThreeTimesAndGivesMinusOne) {
  OpenLink();
  // The code -1 stands for no single request: the device stays silent whatever it is asked.
  device_.SetFailure(-1, SimFailure::kSilent);
  Clock::TimePoint start = clock_.Now();
  EXPECT_EQ(link_.Transact(0x0A, nullptr, 0), DeviceLink::kNoReply);
  // Three sends with a time-out of 2000 ms each.
  EXPECT_GE(Since(start), 6000ms);
  EXPECT_EQ(device_.SendsReceived(0x0A), 3);
  // The device is still silent, so the 0 cannot stem from a reply.
  EXPECT_EQ(link_.Transact(0x8B, nullptr, 0, 0), 0);  // nothing awaited
}

// A device that keeps answering with replies to other requests: each is
// refused, and the request still ends after its three time-outs.
TEST_F(SimLinkTest, RefusedRepliesDoNotLengthenTheWait) {
  OpenLink();
  device_.SetFailure(0x0A, SimFailure::kForeignReplies, 1500);
  Clock::TimePoint start = clock_.Now();
  int code = -1;
  EXPECT_FALSE(link_.ReadSelfTest(code));
  const Clock::Duration elapsed = Since(start);
  // Three waits of 2500 ms each make up the lower limit.
  EXPECT_GE(elapsed, 7500ms);
  EXPECT_LT(elapsed, 20000ms) << "each refused reply restarted the wait";
  EXPECT_EQ(device_.SendsReceived(0x0A), 3);
  // Proves that foreign replies really went out during the waits. Without this the test would also
  // pass against a device that is merely silent.
  EXPECT_GE(device_.FramesSent(0xCA), 3);
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kNoReply}));
}

// --- Flow control -------------------------------------------------------------------

// Over a pseudo-terminal with XON/XOFF on, as the program runs the COM port: a
// lone 0x13 that line noise made stops the PC's output.
class XoffNoiseTest : public SimLinkFixture {
 protected:
  XoffNoiseTest() : SimLinkFixture({}, kDeviceCom, Line::kPseudoTerminal) {
    // Set before the link is opened, so that no restart report can pass unseen.
    link_.SetDeviceMessageObserver([this](std::uint8_t code, const std::uint8_t*, std::size_t) {
      if (code == sim::kRestartMessage) restartSeen_.Set();
    });
  }

  // The XOFF, then a restart report: once the link has read the report, the
  // terminal has taken the XOFF before it (the line keeps its order). The
  // report wants no acknowledgement, so nothing is sent meanwhile.
  void StrayXoff() {
    // Has to come before the sends: a reset after them could wipe out the signal of a report that
    // was read quickly, and the wait below would run out.
    restartSeen_.Reset();
    device_.SendLineBytes({0x13});
    device_.SendRaw(sim::kRestartMessage, {0});
    // A fatal assertion needs a function returning void. It leaves only this helper, and the
    // calling test carries on.
    ASSERT_TRUE(restartSeen_.WaitFor(kGenerous));
  }

  ManualResetEvent restartSeen_;
};

TEST_F(XoffNoiseTest, TheNextRequestSucceedsWithAtMostOneResend) {
  OpenLink();
  StrayXoff();
  device_.ResetCounters();
  ui_.Clear();
  int code = -1;
  EXPECT_TRUE(link_.ReadSelfTest(code));
  EXPECT_EQ(code, 0);
  // One resend is allowed because the stopped output may hold back the first send.
  EXPECT_LE(device_.SendsReceived(0x0A), 2);
  // The output runs again: the request after it needs one send.
  ExtensionValues lines{};
  EXPECT_TRUE(link_.ReadExternalLines(lines));
  EXPECT_EQ(device_.SendsReceived(0x02), 1);
  // A resend that succeeds must stay hidden from the user.
  EXPECT_TRUE(ui_.Messages().empty());
}

// Here the link has to send without a request of its own going first. Ringing makes the device
// send 0xA0 by itself, and the link answers with 0xE0, the same code with 0x40 added.
TEST_F(XoffNoiseTest, DeviceMessagesAreStillAcknowledgedAtOnce) {
  OpenLink();
  StrayXoff();
  device_.ResetCounters();
  ASSERT_TRUE(device_.RingExtension(0, "0301234"));
  EXPECT_TRUE(WaitUntil([&] { return device_.AcksReceived(0xE0) >= 1; }));
  // Checked after the acknowledgement has arrived. A second 0xA0 would mean that the
  // acknowledgement came too late for the device.
  EXPECT_EQ(device_.FramesSent(0xA0), 1) << "the device had to send its message again";
}

// --- Command layouts ----------------------------------------------------------------

TEST_F(SimLinkTest, IdentifyReportsTheDevicesText) {
  OpenLink();
  IdentificationInfo info;
  ASSERT_TRUE(link_.Identify(&info));
  EXPECT_EQ(info.version, "01.03.36");
  EXPECT_EQ(info.dateTime, "15.03.01 10:30");
  EXPECT_EQ(info.type, "KBQ-V2");
  EXPECT_EQ(info.subtype, "1");
  EXPECT_EQ(info.update, "COM");
}

TEST_F(SimLinkTest, MsnsAndPerExtensionBytesTravelBothWays) {
  OpenLink();
  MsnTable msns;
  // The entries cover an empty place between two numbers, a character that is no digit and a
  // number of 20 characters. Each must come back as it was written.
  msns.numbers[0] = {"1234567", "", "89"};
  msns.numbers[3] = {std::string(20, '9'), "55#", ""};
  ASSERT_TRUE(link_.WriteMsns(msns));
  // Looks into the device before reading back, since a mistake made alike in writing and reading
  // would cancel itself out in the round trip.
  EXPECT_EQ(device_.Config().Msn(3, 0), std::string(20, '9'));
  EXPECT_EQ(device_.Config().Msn(0, 2), "89");
  MsnTable back;
  ASSERT_TRUE(link_.ReadMsns(back));
  EXPECT_EQ(back.numbers, msns.numbers);

  ASSERT_TRUE(link_.WriteExternalLines({1, 0, 0x101, 0}));  // the low byte goes
  // 0x101 arrives as 1, because the device keeps one byte for each extension.
  EXPECT_EQ(device_.Config().externalLines, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
  // The nines differ from all expected values, so an entry that the read leaves out is noticed.
  ExtensionValues lines{9, 9, 9, 9};
  ASSERT_TRUE(link_.ReadExternalLines(lines));
  EXPECT_EQ(lines, (ExtensionValues{1, 0, 1, 0}));
  ASSERT_TRUE(link_.WriteCallWaitingSuppression({0, 1, 0, 1}));
  ExtensionValues suppression{};
  ASSERT_TRUE(link_.ReadCallWaitingSuppression(suppression));
  EXPECT_EQ(suppression, (ExtensionValues{0, 1, 0, 1}));
}

TEST_F(SimLinkTest, ClipClirFirstThreeArraysAreKeptInverted) {
  OpenLink();
  ClipClirTable settings = {{{1, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {5, 0, 2, 0}}};
  ASSERT_TRUE(link_.WriteClipClir(settings));
  // The first array, 1 0 1 0, is stored as 0 1 0 1, while the fourth, 5 0 2 0, is stored unchanged
  // and so may hold values other than 0 and 1.
  EXPECT_EQ(device_.Config().clipClir,
            (std::array<std::uint8_t, 16>{0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 5, 0, 2, 0}));
  ClipClirTable back{};
  ASSERT_TRUE(link_.ReadClipClir(back));
  EXPECT_EQ(back, settings);

  sim::SimConfig config = device_.Config();
  config.clipClir = {0, 1, 7, 0};  // device bytes 00 01 ...: 1 and 0 for the first two
  device_.SetConfig(config);
  ASSERT_TRUE(link_.ReadClipClir(back));
  // Reading back turns 0 into 1 and any other value into 0, so the 7 gives 0 and not some inverted
  // bit pattern.
  EXPECT_EQ(back[0], (ExtensionValues{1, 0, 0, 1}));
}

TEST_F(SimLinkTest, SpeedDialsAndDiversions) {
  OpenLink();
  sim::SimConfig config = sim::SimConfig::Factory();
  config.SetSpeedDial(0, "0301234");
  config.SetSpeedDial(39, std::string(20, '7'));
  device_.SetConfig(config);
  SpeedDialList list;
  ASSERT_TRUE(link_.ReadSpeedDials(list));
  EXPECT_EQ(list.numbers[0], "0301234");
  EXPECT_EQ(list.numbers[1], "");  // erased entry, first byte 0xFF
  // Each entry takes 20 bytes in raw, so entry 1 starts at byte 20 and entry 39 covers bytes 780
  // to 799.
  EXPECT_EQ(list.raw[20], 0xFF);
  // Twenty digits fill the entry and leave no room for a closing zero, so reading has to stop at
  // the end of the field.
  EXPECT_EQ(list.numbers[39], std::string(20, '7'));
  list.raw[20] = '5';
  // The zero ends the text; the bytes behind it still hold what was read before.
  list.raw[21] = 0;
  // Writing takes the raw bytes, so a change made only in list.numbers would not reach the device.
  ASSERT_TRUE(link_.WriteSpeedDials(list.raw));
  EXPECT_EQ(device_.Config().SpeedDial(1), "5");

  DiversionTable diversions;
  // The mode 255 and the number "x" show that the link passes both on without checking them.
  diversions.modes = {1, 0, 2, 255};
  diversions.numbers = {"0891", "", std::string(20, '3'), "x"};
  ASSERT_TRUE(link_.WriteDiversions(diversions));
  EXPECT_EQ(device_.Config().DiversionMode(2), 2);
  DiversionTable back;
  ASSERT_TRUE(link_.ReadDiversions(back));
  EXPECT_EQ(back.modes, diversions.modes);
  EXPECT_EQ(back.numbers, diversions.numbers);
}

TEST_F(SimLinkTest, SelfTestCodeIsTheStatusByte) {
  OpenLink();
  // In the retry table status 3 means a busy extension and fails the request. For the self-test
  // the same byte is the answer, so the call succeeds and shows nothing.
  device_.SetSelfTestCode(3);
  int code = -1;
  EXPECT_TRUE(link_.ReadSelfTest(code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(ui_.MessageIds().empty());
}

TEST_F(SimLinkTest, StoreConfigurationKeepsItInPermanentMemory) {
  OpenLink();
  ASSERT_TRUE(link_.WriteGroupCall({0, 1, 1, 0}));
  // The value 1 copies the settings in force into permanent memory, where the group call written
  // just before must then be found.
  ASSERT_TRUE(link_.StoreConfiguration(1));
  EXPECT_EQ(device_.PermanentConfig().groupCall, (std::array<std::uint8_t, 4>{0, 1, 1, 0}));
  ASSERT_TRUE(link_.StoreConfiguration(2));  // factory settings
  // This looks at the settings in force, not at the permanent ones: the value 2 takes effect at
  // once.
  EXPECT_EQ(device_.Config(), sim::SimConfig::Factory());
}

// --- Dialling ------------------------------------------------------------------------

TEST_F(SimLinkTest, DialRefusesTheOwnExtensionAndSizesTheNumberField) {
  OpenLink();
  // Extensions count from 0 but are called by numbers from 1, so "2" is extension 1 itself. Only
  // the whole number counts: "21" is dialled below.
  EXPECT_FALSE(link_.Dial(1, "2"));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kOwnExtension}));
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kWarning);
  // The refusal comes before anything is sent.
  EXPECT_TRUE(FramesFromPc(0x80).empty());

  ASSERT_TRUE(link_.Dial(1, "21"));
  ASSERT_TRUE(link_.HangUp(1));
  ASSERT_TRUE(link_.Dial(2, std::string(25, '4')));
  ASSERT_TRUE(link_.HangUp(2));
  auto frames = FramesFromPc(0x80);
  ASSERT_EQ(frames.size(), 4u);
  // One byte for the extension and a field of 20 for the number. The 25 digits further down do not
  // fit that and get a field of 30, hence 31 bytes.
  EXPECT_EQ(frames[0].data.size(), 21u);
  EXPECT_EQ(frames[0].data[0], 1);
  EXPECT_EQ(std::string(frames[0].data.begin() + 1, frames[0].data.begin() + 3), "21");
  // Hanging up uses the same code as dialling and is told apart by the missing number field.
  EXPECT_EQ(frames[1].data, std::vector<std::uint8_t>{1});  // hang up
  ASSERT_EQ(frames[2].data.size(), 31u);
  // Byte 0 is the extension, so the 25th digit sits at index 25 and the padding fills 26 to 30.
  EXPECT_EQ(frames[2].data[25], '4');
  for (std::size_t i = 26; i < 31; ++i) EXPECT_EQ(frames[2].data[i], 0) << i;
}

TEST_F(SimLinkTest, DialEntersTheNumberWithoutItsLeadingZeroForTheDiallingExtension) {
  OpenLink();
  ui_.Clear();
  ASSERT_TRUE(link_.Dial(2, "0301234"));
  bool found = false;
  // Other lines may stand in the report as well, so the text is searched for instead of comparing
  // the whole list.
  for (const auto& line : ui_.StatusLines()) {
    if (line.text == "Número de llamada 301234 marcado.") {
      found = true;
      EXPECT_EQ(line.extension, 2);
    }
  }
  EXPECT_TRUE(found);
  link_.HangUp(2);
}

TEST_F(SimLinkTest, DialFailuresAreReported) {
  OpenLink();
  // The larger number field holds 30 digits, one fewer than given here.
  EXPECT_FALSE(link_.Dial(0, std::string(31, '1')));  // does not fit the field
  EXPECT_TRUE(FramesFromPc(0x80).empty());
  device_.SetFailure(0x80, SimFailure::kReplyStatus, 3);
  ui_.Clear();
  EXPECT_FALSE(link_.Dial(0, "55"));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kExtensionBusy}));
  // The line about the dialled number must appear only when the device has accepted the request.
  EXPECT_TRUE(ui_.StatusLines().empty());
}

// --- Exchange diversions, reset, update blocks ----------------------------------------

TEST_F(SimLinkTest, ProgramExchangeDiversionStepsAndPauses) {
  OpenLink();
  // Drops earlier frames, so that the index into the list equals the step.
  ClearFrames();
  Clock::TimePoint start = clock_.Now();
  ASSERT_TRUE(link_.ProgramExchangeDiversion("", "0891", 4, 500));
  Clock::Duration total = Since(start);
  auto frames = FramesFromPc(0x88);
  ASSERT_EQ(frames.size(), 3u);
  for (std::uint8_t step = 0; step < 3; ++step) {
    ASSERT_EQ(frames[step].data.size(), 44u);
    EXPECT_EQ(frames[step].data[0], step);
    // The destination starts at byte 23. Without an own number the first step leaves it empty, and
    // the next two carry the leading '0' of "0891".
    EXPECT_EQ(frames[step].data[23], step == 0 ? 0 : '0') << int(step);
  }
  auto gap = [&](int a, int b) {
    return std::chrono::duration_cast<Clock::Duration>(frames[b].at - frames[a].at);
  };
  EXPECT_GE(gap(0, 1), 6000ms);
  EXPECT_LT(gap(0, 1), 7900ms);
  EXPECT_GE(gap(1, 2), 4000ms);
  EXPECT_LT(gap(1, 2), 5900ms);
  // The two gaps may last less than 13800 ms together, so the call must also wait outside them to
  // reach 14000 ms.
  EXPECT_GE(total, 14000ms);

  ClearFrames();
  start = clock_.Now();
  ASSERT_TRUE(link_.ProgramExchangeDiversion("123", "0891", 1, 500));
  EXPECT_LT(Since(start), 4000ms);  // 500 + 100 + 100 ms of pauses
  frames = FramesFromPc(0x88);
  ASSERT_EQ(frames.size(), 3u);
  // With an own number given, it starts at byte 2 and the destination already goes out in step 0;
  // step 1 then leaves that field empty.
  EXPECT_EQ(frames[0].data[2], '1');
  EXPECT_EQ(frames[0].data[23], '0');
  EXPECT_EQ(frames[1].data[23], 0);

  ClearFrames();
  // The value 5 reports success although no frame is sent, so a true result alone does not prove
  // that the device was programmed.
  EXPECT_TRUE(link_.ProgramExchangeDiversion("123", "0891", 5, 500));
  EXPECT_TRUE(FramesFromPc(0x88).empty());
}

TEST_F(SimLinkTest, ResetIsFollowedByTheRestartReport) {
  OpenLink();
  ASSERT_TRUE(link_.Reset(0));  // mode 1 would start the update loader
  // The restart is reported separately from the answer to the request, so it is awaited before the
  // restarts are counted.
  EXPECT_TRUE(link_.WaitForRestartReport());
  EXPECT_EQ(device_.Restarts(), 1);
}

TEST_F(SimLinkTest, UpdateBlocksReachTheDevice) {
  OpenLink();
  std::vector<std::uint8_t> block(24);
  // Gives 24 different values from 0x7C to 0x93, so a lost, doubled or swapped byte shows in the
  // comparison.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x7C + i);
  ASSERT_TRUE(link_.SendUpdateBlock(block.data(), block.size()));
  auto records = device_.UpdateRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), block);
  std::vector<std::uint8_t> tooLong(1022, 1);
  ui_.Clear();
  EXPECT_FALSE(link_.SendUpdateBlock(tooLong.data(), tooLong.size()));  // cannot be framed
  // A block that cannot be framed fails without telling the user; reporting it is left to the
  // caller.
  EXPECT_TRUE(ui_.MessageIds().empty());
}

// --- What the device reports by itself ------------------------------------------------

TEST_F(SimLinkTest, IncomingCallLightsTheLampAndEndsWithAChargeRecord) {
  test::RecordingChargeSink table;
  link_.SetChargeRecordSink(&table);
  // The table must not go while the indication thread may still reach it.
  struct Detach {
    DeviceLink& link;
    // Runs before table is destroyed, as locals go in reverse order, and also when an ASSERT
    // leaves the test early. The link is closed before the sink is taken away.
    ~Detach() {
      link.Close();
      link.SetChargeRecordSink(nullptr);
    }
  } detach{link_};
  auto recorded = [&] { return table.Records().size(); };
  // Searches all posted messages, since others may come before the one wanted. Comparing with an
  // optional keeps a message without text from matching.
  auto announced = [&] {
    for (const auto& posted : ui_.PostedMessages()) {
      if (posted.message == WindowMessage::kCallStateChanged && posted.extension == 1 &&
          posted.text == std::optional<std::string>("0301234")) {
        return true;
      }
    }
    return false;
  };

  OpenLink();
  ASSERT_TRUE(device_.RingExtension(1, "0301234"));
  EXPECT_TRUE(WaitUntil(announced));
  EXPECT_TRUE(WaitUntil([&] { return link_.LampState(1) == CIndThread::kLampRinging; }));
  EXPECT_TRUE(WaitUntil([&] { return device_.AcksReceived(0xE0) >= 1; }));

  ASSERT_TRUE(device_.Answer(1));
  ASSERT_TRUE(device_.EndCall(1, 12, 90, "0301234"));
  // Fatal on failure, because records[0] below would otherwise reach into an empty vector.
  ASSERT_TRUE(WaitUntil([&] { return recorded() == 1; }));
  std::vector<ReportedCharge> records = table.Records();
  EXPECT_EQ(records[0].extension, 1);
  EXPECT_EQ(records[0].units, 12);
  EXPECT_EQ(records[0].duration, 90);
  EXPECT_TRUE(WaitUntil([&] { return link_.LampState(1) == CIndThread::kLampIdle; }));
  ChargeCounters counters;
  ASSERT_TRUE(link_.ReadChargeCounters(counters));
  // The counters come from the device by a request of their own and must agree with the 12 units
  // of the record.
  EXPECT_EQ(counters.units[1], 12u);
  // Lets the device finish first: a message sent again late would otherwise enter a second record
  // after the check.
  ASSERT_TRUE(device_.WaitIdle(kGenerous));
  EXPECT_EQ(recorded(), 1u);  // acknowledged once, entered once
}

}  // namespace
}  // namespace lumo
