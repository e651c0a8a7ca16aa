// The simulated telephone system driven at byte level, as the PC drives it:
// frames built by the real codec, replies and messages decoded again.
#include "sim/sim_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/byte_fields.h"
#include "sim/status_texts.h"
#include "tests/sim/pc_peer.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::sim {
namespace {

using test::PcPeer;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Every date the tests expect derives from this one: 24 and 3 in the counters, and 24, 3, 15, 14,
// 30 at the end of a charge record.
constexpr DeviceDate kToday{2024, 3, 15, 14, 30};

// Seed 0x81 gives 0x81, 0x88, 0x8F and so on, modulo 256. As 7 is odd, a value returns only after
// 256 bytes, so a shifted table does not compare equal.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return bytes;
}

// The extension index comes first, then 20 bytes of number filled up with zeros. The copy has no
// bound of its own, so number may have at most 20 characters.
Bytes DialData(int ext, const std::string& number) {
  Bytes data(21, 0);
  data[0] = static_cast<std::uint8_t>(ext);
  std::copy(number.begin(), number.end(), data.begin() + 1);
  return data;
}

// Status bytes (s1, s2, s3) and name of one extension in a 92-byte 0xA0.
struct ExtState {
  // The tests meet these combinations: 1,0,0 asks for the handset to be lifted, 0,1,0 is a lifted
  // one, 0,1,1 the calling side once connected, 0,0,1 ringing and 2,0,0 unplugged.
  int s1, s2, s3;
  std::string name;
  bool operator==(const ExtState&) const = default;
};
// Each status byte is stored for all four extensions in a row, followed by four names of 20 bytes:
// 12 + 4 * 20 = 92. Extension 1 therefore has bytes 1, 5 and 9 and its name at 32. The long form
// with 32-byte names does not fit these offsets.
ExtState StateOf(const Bytes& a0, int ext) {
  return {a0[ext], a0[4 + ext], a0[8 + ext], GetText(&a0[12 + 20 * ext], 20)};
}
// One 16-bit text number per extension, where the tests expect 0 for an extension without news.
// The data must hold at least 8 bytes.
std::array<int, 4> TextIds(const Bytes& a1) {
  return {GetU16(&a1[0]), GetU16(&a1[2]), GetU16(&a1[4]), GetU16(&a1[6])};
}

// A test first changes options_, then calls Start, which builds the device from them. A second
// Start gives a new device with the same options, as after switching the power off and on.
class SimDeviceTest : public ::testing::Test {
 protected:
  SimDeviceTest() { options_.fixedDate = kToday; }

  void Start(bool autoAck = true) {
    // The peer is built on *device_, so it has to go before the device it refers to is replaced.
    pc_.reset();
    device_ = std::make_unique<SimDevice>(options_);
    pc_ = std::make_unique<PcPeer>(*device_, autoAck);
  }
  // Keeps the same order as Start: the peer goes first, while its device still exists.
  ~SimDeviceTest() override {
    pc_.reset();
    device_.reset();
  }

  // 0xEE stands for a missing or empty reply. No test expects it as a status, so silence shows up
  // as a failed comparison.
  std::uint8_t StatusOf(std::uint8_t code, const Bytes& data = {}) {
    auto reply = pc_->Request(code, data);
    return reply && !reply->data.empty() ? reply->data[0] : 0xEE;
  }
  // Returns the table without its status byte, or nothing when the reply is missing or its status
  // is not 0. Callers that index the result rely on a successful read.
  Bytes Read(std::uint8_t code) {
    auto reply = pc_->Request(code);
    if (!reply || reply->data.empty() || reply->data[0] != 0) return {};
    return Bytes(reply->data.begin() + 1, reply->data.end());
  }
  // The next 0xA0 (and the 0xA1 behind it when expected).
  Bytes NextState() {
    // Without a message the result still has 92 bytes, so StateOf stays within bounds and the
    // comparison fails on the 0xEE values.
    auto frame = pc_->NextWith(kExtensionStateMessage);
    return frame ? frame->data : Bytes(92, 0xEE);
  }
  std::array<int, 4> NextTexts() {
    auto frame = pc_->NextWith(kStatusTextMessage);
    return frame ? TextIds(frame->data) : std::array<int, 4>{-1, -1, -1, -1};
  }

  // The clocks are declared before the device and the peer, so they are set up first and outlive
  // both.
  ScaledClock clock_{50};
  ScopedClock scoped_{clock_};
  SimOptions options_;
  std::unique_ptr<SimDevice> device_;
  std::unique_ptr<PcPeer> pc_;
};

TEST_F(SimDeviceTest, ReadRepliesHaveTheLayoutsOfTheCommandTable) {
  // The self test returns its result in the place of the status byte, which is why 0x0A is
  // expected with 3 below.
  options_.selfTestCode = 3;
  Start();
  struct Case {
    std::uint8_t code;
    std::size_t length;  // reply data including the status byte
    std::uint8_t status;
  };
  // Each length is the table plus one status byte, such as 1 + 240 for 0x01. A reply of length 1
  // carries no table at all.
  for (const Case& c : {Case{0x01, 241, 0}, Case{0x02, 5, 0}, Case{0x03, 5, 0}, Case{0x04, 5, 0},
                        Case{0x05, 801, 0}, Case{0x06, 85, 0}, Case{0x07, 17, 0}, Case{0x08, 1, 0},
                        Case{0x0A, 1, 3}, Case{0x0B, 227, 0}}) {
    SCOPED_TRACE(c.code);
    auto reply = pc_->Request(c.code);
    ASSERT_TRUE(reply);
    // A reply code is the request code with bit 0x40 set: 0x09 is answered by 0x49 and 0x82 by
    // 0xC2.
    EXPECT_EQ(reply->code, c.code | 0x40);
    EXPECT_EQ(reply->data.size(), c.length);
    EXPECT_EQ(reply->data[0], c.status);
  }
  // The identification is text of no fixed length, so it is checked apart from the table. Its
  // closing NUL is part of the reply data.
  auto id = pc_->Request(0x09);
  ASSERT_TRUE(id);
  std::string text(id->data.begin() + 1, id->data.end());
  EXPECT_EQ(text.back(), '\0');
  EXPECT_THAT(text,
              ::testing::StartsWith("$Version: 01.03.36$Date: 15.03.01$Time: 10:30$Type: KBQ-V2"));

  // Factory settings as a device leaves the works.
  EXPECT_THAT(Read(0x02), ElementsAre(1, 1, 1, 1));
  EXPECT_THAT(Read(0x04), ElementsAre(1, 1, 1, 1));
  EXPECT_THAT(Read(0x07), ElementsAre(0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0));
  Bytes speedDials = Read(0x05);
  // An unused speed dial entry consists of 0xFF bytes, not of zeros.
  EXPECT_TRUE(std::all_of(speedDials.begin(), speedDials.end(), [](auto b) { return b == 0xFF; }));
  Bytes diversions = Read(0x06);
  EXPECT_EQ(diversions[0], 255);
  EXPECT_EQ(diversions[63], 255);
  Bytes counters = Read(0x0B);
  EXPECT_EQ(counters[32], 24);  // year, two digits
  EXPECT_EQ(counters[33], 3);
}

TEST_F(SimDeviceTest, EveryTableWrittenIsReadBack) {
  Start();
  struct Case {
    std::uint8_t write, read;
    std::size_t size;
  };
  // A write code is the read code with bit 0x80 set. The sizes are one less than the reply lengths
  // of the read test, as a request has no status byte.
  for (const Case& c :
       {Case{0x81, 0x01, 240}, Case{0x82, 0x02, 4}, Case{0x83, 0x03, 4}, Case{0x84, 0x04, 4},
        Case{0x85, 0x05, 800}, Case{0x86, 0x06, 84}, Case{0x87, 0x07, 16}}) {
    SCOPED_TRACE(c.write);
    // Seeding with the write code gives each table its own content, so data that landed in a
    // neighbouring table of the same size would be noticed.
    const Bytes table = Pattern(c.size, c.write);
    auto reply = pc_->Request(c.write, table);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, c.write | 0x40);
    EXPECT_THAT(reply->data, ElementsAre(0));
    EXPECT_EQ(Read(c.read), table);
  }
}

TEST_F(SimDeviceTest, MalformedAndUnknownRequestsGetAStatusAndChangeNothing) {
  Start();
  const SimConfig before = device_->Config();
  struct Case {
    std::uint8_t code;
    Bytes data;
    std::uint8_t status;
  };
  // Status 4 answers data of the wrong length or with an extension or diversion kind out of range.
  // Status 255 answers an unknown code, or an unknown selector in data of the right length.
  const Case cases[] = {
      {0x81, Bytes(239), 4},
      {0x82, Bytes(5), 4},
      {0x85, Bytes(801), 4},
      {0x88, Bytes(43), 4},
      {0x88,
       [] {
         // The length of 44 is correct here, so the refusal comes from the first byte: diversion
         // kinds run from 0 to 2.
         Bytes d(44);
         d[0] = 3;
         return d;
       }(),
       4},
      {0x89, {}, 4},
      {0x89, {7}, 255},
      {0x80, {}, 4},
      {0x80, DialData(4, "1"), 4},
      {0x8A, {0x10}, 255},
      {0x8B, {2}, 255},
      {0x90, {}, 4},
      {0x91, {}, 4},
      {0x0C, {}, 255},
      {0x20, {}, 255},
      {0x92, {}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto reply = pc_->Request(c.code, c.data);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, c.code | 0x40);
    EXPECT_THAT(reply->data, ElementsAre(c.status));
  }
  EXPECT_EQ(device_->Config(), before);
  // Exchange diversions have their own accessor, so the refused 0x88 requests are checked here as
  // well.
  EXPECT_TRUE(device_->ExchangeDiversionEntries().empty());
}

// The storage file lies in a folder that lasts for the whole test, so a second Start finds what
// the first device stored.
class StoredDeviceTest : public SimDeviceTest {
 protected:
  StoredDeviceTest() { options_.storageFile = dir_ / "state.bin"; }
  lumo::test::TempFolder dir_;
};

TEST_F(StoredDeviceTest, StoreKeepsTheConfigurationForTheNextStart) {
  Start();
  Bytes msns(240, 0);
  std::copy_n("0301234", 7, msns.begin() + 60);
  ASSERT_EQ(StatusOf(0x81, msns), 0);
  ASSERT_EQ(StatusOf(0x84, {1, 0, 1, 0}), 0);

  // The time is taken before the request goes out, so the difference covers the whole of the
  // storing and cannot come out too short.
  const Clock::TimePoint sent = GetClock().Now();
  auto stored = pc_->Request(0x89, {1});
  ASSERT_TRUE(stored);
  EXPECT_THAT(stored->data, ElementsAre(0));
  EXPECT_GE(stored->at - sent, options_.storeDuration);  // storing takes its time
  // No temporary file may be left beside the memory file after a successful store.
  EXPECT_FALSE(std::filesystem::exists(options_.storageFile + ".tmp"));

  Start();  // a new device on the same file
  EXPECT_EQ(device_->StorageStatus(), StateFile::Status::kLoaded);
  EXPECT_EQ(Read(0x01), msns);
  EXPECT_THAT(Read(0x04), ElementsAre(1, 0, 1, 0));

  ASSERT_EQ(StatusOf(0x89, {2}), 0);  // factory settings, also in permanent memory
  EXPECT_THAT(Read(0x04), ElementsAre(1, 1, 1, 1));
  Start();
  // The second start shows that selector 2 reached the file too. Without that, the MSNs stored
  // earlier would come back here.
  EXPECT_EQ(device_->Config(), SimConfig::Factory());
}

TEST_F(StoredDeviceTest, AChangeWithoutStoreIsLostAtRestart) {
  Start();
  ASSERT_EQ(StatusOf(0x82, {0, 0, 0, 0}), 0);
  ASSERT_EQ(StatusOf(0x90, {3}), 0);
  // The device answers nothing while it restarts, so the read has to wait for the restart report.
  ASSERT_TRUE(pc_->NextWith(kRestartMessage));
  EXPECT_THAT(Read(0x02), ElementsAre(1, 1, 1, 1));
}

TEST_F(StoredDeviceTest, ADamagedFileGivesFactorySettingsAndStaysUntouched) {
  lumo::test::WriteFile(options_.storageFile, "not a device memory");
  Start();
  EXPECT_EQ(device_->StorageStatus(), StateFile::Status::kCorrupt);
  EXPECT_EQ(device_->Config(), SimConfig::Factory());
  // Loading must not replace a file it cannot read. Only an explicit store request may write it.
  EXPECT_EQ(lumo::test::ReadFile(options_.storageFile), "not a device memory");
}

TEST_F(StoredDeviceTest, StoreThatCannotWriteRepliesInternalErrorAndKeepsTheOldMemory) {
  // The folder in this path does not exist, so the file cannot be created and each store fails.
  options_.storageFile = dir_ / "missing/state.bin";
  Start();
  ASSERT_EQ(StatusOf(0x82, {0, 0, 0, 0}), 0);
  EXPECT_EQ(StatusOf(0x89, {1}), 2);
  // The permanent copy changes only with a successful write; otherwise the restart below would
  // bring back zeros that were never stored.
  EXPECT_EQ(device_->PermanentConfig(), SimConfig::Factory());
  ASSERT_EQ(StatusOf(0x90, {3}), 0);  // the restart reloads what was stored before
  ASSERT_TRUE(pc_->NextWith(kRestartMessage));
  EXPECT_THAT(Read(0x02), ElementsAre(1, 1, 1, 1));

  // Factory settings still reach the working configuration.
  ASSERT_EQ(StatusOf(0x82, {0, 0, 0, 0}), 0);
  // Status 2 reports the failed write, yet the working configuration has been reset all the same.
  EXPECT_EQ(StatusOf(0x89, {2}), 2);
  EXPECT_EQ(device_->Config(), SimConfig::Factory());
}

TEST_F(SimDeviceTest, FailureModesDecideWhichSendsAreAnswered) {
  struct Case {
    const char* name;
    SimFailure mode;
    int param;
    int sends;
    int replies;
    int garbled;
  };
  // With parameter 3, sends 3 and 6 are answered and 1, 2, 4 and 5 are lost, so six sends bring
  // two replies. For garbling, 0 spoils every reply and 1 only the first.
  const Case cases[] = {
      {"silent", SimFailure::kSilent, 0, 3, 0, 0},
      {"answer on 3rd send", SimFailure::kAnswerOnNthSend, 3, 2, 0, 0},
      {"answer on 3rd send", SimFailure::kAnswerOnNthSend, 3, 3, 1, 0},
      {"answer on 3rd send, twice", SimFailure::kAnswerOnNthSend, 3, 6, 2, 0},
      {"garble all", SimFailure::kGarbleReply, 0, 3, 0, 3},
      {"garble the first", SimFailure::kGarbleReply, 1, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device and peer for each case let the send and bad frame counters start from zero.
    Start();
    device_->SetFailure(0x09, c.mode, c.param);
    for (int i = 0; i < c.sends; ++i) pc_->Send(0x09);
    int replies = 0;
    while (pc_->NextWith(0x49, 100ms)) ++replies;
    EXPECT_EQ(replies, c.replies);
    // A garbled reply never reaches NextWith, because the peer cannot decode it. It shows up in
    // this counter instead.
    EXPECT_EQ(pc_->BadFrames(), c.garbled);
    EXPECT_EQ(device_->SendsReceived(0x09), c.sends);
    EXPECT_EQ(StatusOf(0x02), 0);  // other requests are not affected
  }
}

TEST_F(SimDeviceTest, ForeignRepliesComeUntilTheNextRequest) {
  Start();
  device_->SetFailure(0x09, SimFailure::kForeignReplies, 100);
  pc_->Send(0x09);
  // 0xC9 is the reply code of request 0x89, which was never sent, so the peer sees well-formed
  // replies that do not belong to its request.
  ASSERT_TRUE(pc_->NextWith(0xC9));
  ASSERT_TRUE(pc_->NextWith(0xC9));
  auto reply = pc_->Request(0x02);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data.at(0), 0);
  // Replies that came before the answer to the next request were sent before
  // it, however late the test read them; behind it one may have been on its way.
  int after = 0;
  while (auto foreign = pc_->NextWith(0xC9, 300ms)) after += foreign->at > reply->at ? 1 : 0;
  EXPECT_LE(after, 1);
  // The proper answer to 0x09 must not slip out among the foreign ones.
  EXPECT_EQ(device_->FramesSent(0x49), 0);
}

TEST_F(SimDeviceTest, NthSendForEveryCodeCountsEachCodeOnItsOwn) {
  Start();
  // Code -1 sets the mode for every request code that has no mode of its own.
  device_->SetFailure(-1, SimFailure::kAnswerOnNthSend, 2);
  pc_->Send(0x02);  // lost: the first send of 0x02
  pc_->Send(0x03);  // lost as well: the first send of 0x03, not the second send overall
  // Silence after both sends shows that the count is kept per code. With a common count, 0x03
  // would have been answered as the second send.
  EXPECT_TRUE(pc_->QuietFor(500ms));
  pc_->Send(0x03);
  auto reply = pc_->Next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0x43);
  pc_->Send(0x02);
  reply = pc_->Next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0x42);
}

TEST_F(SimDeviceTest, RefusedRequestDoesNothingAndShortReplyIsCut) {
  Start();
  device_->SetFailure(0x82, SimFailure::kReplyStatus, 3);
  auto refused = pc_->Request(0x82, {0, 0, 0, 0});
  ASSERT_TRUE(refused);
  EXPECT_THAT(refused->data, ElementsAre(3));
  // The table still holds its factory values, so the refusal came before the zeros were taken
  // over.
  EXPECT_THAT(Read(0x02), ElementsAre(1, 1, 1, 1));

  device_->SetFailure(-1, SimFailure::kShortReply, 10);
  auto cut = pc_->Request(0x05);
  ASSERT_TRUE(cut);
  // The parameter counts the bytes kept behind the status byte: 10 + 1 = 11 instead of 801.
  EXPECT_EQ(cut->data.size(), 11u);
  device_->SetFailure(0x05, SimFailure::kNone);  // the code's own mode cleared: -1 applies
  EXPECT_EQ(pc_->Request(0x05)->data.size(), 11u);
  device_->ClearFailures();
  EXPECT_EQ(pc_->Request(0x05)->data.size(), 801u);
}

TEST_F(SimDeviceTest, BadFramesAreCountedAndIgnored) {
  Start();
  Bytes swapped = PcPeer::FrameBytes(0x09);
  // The two bytes in front of the closing flag change places, so the check over the frame no
  // longer matches its content.
  std::swap(swapped[swapped.size() - 3], swapped[swapped.size() - 2]);
  pc_->SendBytes(swapped);
  pc_->SendBytes({0x7E, 0xFF, 0x7E});        // no room for a code and an FCS
  pc_->SendBytes({0x01, 0x02, 0x55, 0x13});  // line noise before any flag
  EXPECT_TRUE(pc_->QuietFor(500ms));
  // The swapped frame and the short one count. The noise does not, as it stands before any flag
  // and so never belonged to a frame.
  EXPECT_EQ(device_->BadFramesReceived(), 2);
  EXPECT_EQ(device_->SendsReceived(0x09), 0);
  // A valid request right after the rubbish must still be understood.
  EXPECT_TRUE(pc_->Request(0x09));
}

TEST_F(SimDeviceTest, UnacknowledgedMessageIsResentThenTheNextFollows) {
  // The peer stays silent here, so each acknowledgement has to be sent by hand.
  Start(/*autoAck=*/false);
  ASSERT_TRUE(device_->RingExtension(1, "0301234"));
  std::vector<Clock::TimePoint> sends;
  for (int i = 0; i < 3; ++i) {
    auto a0 = pc_->NextWith(kExtensionStateMessage);
    ASSERT_TRUE(a0);
    ASSERT_EQ(a0->data.size(), 92u);
    EXPECT_EQ(StateOf(a0->data, 1), (ExtState{0, 0, 1, "0301234"}));
    sends.push_back(a0->at);
  }
  // Only the lower bound is checked, since a busy machine can delay a resend but must not make it
  // early.
  EXPECT_GE(sends[1] - sends[0], options_.ackTimeout);
  EXPECT_GE(sends[2] - sends[1], options_.ackTimeout);
  // After the third unanswered send the device goes on with the status text.
  auto a1 = pc_->Next();
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->code, kStatusTextMessage);
  EXPECT_EQ(
      TextIds(a1->data),
      (std::array<int, 4>{0, StatusTextCode(StringId::kDeviceStatusIncomingExternalCall), 0, 0}));
  // This one acknowledgement stops the resending, which is why the status text is counted once and
  // the extension state three times.
  pc_->Ack(kStatusTextMessage);
  EXPECT_TRUE(pc_->QuietFor(3000ms));
  EXPECT_EQ(device_->FramesSent(kExtensionStateMessage), 3);
  EXPECT_EQ(device_->FramesSent(kStatusTextMessage), 1);
  // Acknowledgements follow the rule of the replies: 0xA1 with bit 0x40 set is 0xE1.
  EXPECT_EQ(device_->AcksReceived(0xE1), 1);
}

TEST_F(SimDeviceTest, AcknowledgedMessagesGoOutOnceAndResendsCanBeSwitchedOff) {
  for (int sends : {3, 1}) {
    SCOPED_TRACE(sends);
    options_.messageSends = sends;
    // With three sends allowed, the acknowledgement keeps the count at one. With a single send
    // allowed, nobody acknowledges and the count must still be one.
    Start(/*autoAck=*/sends > 1);
    device_->RingExtension(0, "123");
    EXPECT_TRUE(pc_->NextWith(kExtensionStateMessage));
    EXPECT_TRUE(pc_->NextWith(kStatusTextMessage));
    EXPECT_TRUE(pc_->QuietFor(5000ms));
    EXPECT_EQ(device_->FramesSent(kExtensionStateMessage), 1);
  }
}

TEST_F(SimDeviceTest, ResetRestartsAfterAPauseAndHearsNothingMeanwhile) {
  Start();
  const Clock::TimePoint sent = GetClock().Now();
  auto reply = pc_->Request(0x90, {3});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0xD0);
  EXPECT_THAT(reply->data, ElementsAre(0));
  pc_->Send(0x09);  // the restarting device does not answer
  // Next takes a frame of any code, so an answer to the 0x09 sent above would turn up here and
  // fail the test.
  auto restart = pc_->Next();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->code, kRestartMessage);
  EXPECT_THAT(restart->data, ElementsAre(0));
  EXPECT_GE(restart->at - sent, options_.restartPause);
  EXPECT_TRUE(pc_->QuietFor(3000ms));  // the restart report is sent once
  // The request did arrive and was counted, although the restarting device gave no answer.
  EXPECT_EQ(device_->SendsReceived(0x09), 1);
  EXPECT_EQ(device_->Restarts(), 1);
  EXPECT_TRUE(pc_->Request(0x09));
}

TEST_F(SimDeviceTest, CallsEndedByARestartAreReportedAfterTheRestartReport) {
  Start();
  ASSERT_TRUE(device_->RingExtension(1, "0301234"));
  ASSERT_TRUE(device_->CallWaiting(2, "777"));
  // Waiting for the device to go idle and then emptying the peer's queue removes the messages of
  // both calls. What follows can then only come from the restart.
  ASSERT_TRUE(device_->WaitIdle(PcPeer::kPatience));
  while (pc_->Next(100ms)) {
  }
  ASSERT_EQ(StatusOf(0x90, {3}), 0);
  auto restart = pc_->Next();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->code, kRestartMessage);
  // Next also fixes the order: the states come directly behind the restart report, then the call
  // waiting message, with no status text between them.
  auto states = pc_->Next();
  ASSERT_TRUE(states);
  ASSERT_EQ(states->code, kExtensionStateMessage);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(StateOf(states->data, e), (ExtState{0, 0, 0, ""}));
  auto waiting = pc_->Next();
  ASSERT_TRUE(waiting);
  ASSERT_EQ(waiting->code, kCallWaitingMessage);
  EXPECT_THAT(Bytes(waiting->data.begin(), waiting->data.begin() + 4), ElementsAre(0, 0, 0, 0));
  EXPECT_TRUE(pc_->QuietFor(3000ms));
}

TEST_F(SimDeviceTest, UpdateBlockEndsWithItsEndRecordAndARestart) {
  Start();
  ASSERT_EQ(StatusOf(0x90, {1}), 0);
  EXPECT_TRUE(pc_->QuietFor(3000ms));  // the loader waits for records
  const Bytes data = {0x03, 0x00, 0x30, 0x00, 0x02, 0x33, 0x7A};
  const Bytes end = {0x00, 0x00, 0x00, 0x01};
  // An ordinary record gets its status and then silence. Only the end record makes the device
  // restart, and both are kept in the order received.
  EXPECT_EQ(StatusOf(0x91, data), 0);
  EXPECT_TRUE(pc_->QuietFor(3000ms));
  EXPECT_EQ(StatusOf(0x91, end), 0);
  auto restart = pc_->Next();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->code, kRestartMessage);
  EXPECT_THAT(device_->UpdateRecords(), ElementsAre(data, end));
  EXPECT_EQ(device_->UpdateBlocksCompleted(), 1);
}

TEST_F(SimDeviceTest, DialFromThePcLiftsDialsConnectsAndHangUpCharges) {
  Start();
  const Clock::TimePoint sent = GetClock().Now();
  // One dial brings the reply, the request to lift the handset, the lifted state once liftDelay
  // has passed, and the connection. Each of the last two states is followed by its status text.
  EXPECT_EQ(StatusOf(0x80, DialData(0, "55")), 0);
  EXPECT_EQ(StateOf(NextState(), 0), (ExtState{1, 0, 0, "55"}));
  auto dialling = pc_->NextWith(kExtensionStateMessage);
  ASSERT_TRUE(dialling);
  EXPECT_EQ(StateOf(dialling->data, 0), (ExtState{0, 1, 0, "55"}));
  EXPECT_GE(dialling->at - sent, options_.liftDelay);
  EXPECT_EQ(NextTexts(),
            (std::array<int, 4>{StatusTextCode(StringId::kDeviceStatusDialling), 0, 0, 0}));
  EXPECT_EQ(StateOf(NextState(), 0), (ExtState{0, 1, 1, "55"}));
  EXPECT_EQ(NextTexts(),
            (std::array<int, 4>{StatusTextCode(StringId::kDeviceStatusConnected), 0, 0, 0}));

  // Data of a single byte hangs up the extension it names, while dialling takes the full 21 bytes.
  EXPECT_EQ(StatusOf(0x80, {0}), 0);  // hang up
  EXPECT_EQ(StateOf(NextState(), 0), (ExtState{0, 0, 0, ""}));
  EXPECT_EQ(NextTexts(),
            (std::array<int, 4>{StatusTextCode(StringId::kDeviceStatusCallEnded), 0, 0, 0}));
  auto charge = pc_->NextWith(kChargeRecordMessage);
  ASSERT_TRUE(charge);
  ASSERT_EQ(charge->data.size(), 32u);
  EXPECT_EQ(charge->data[0], 0);
  EXPECT_EQ(GetText(&charge->data[1], 20), "55");
  EXPECT_GE(GetU16(&charge->data[21]), 1);
  // The units depend on how long the call lasted, so they are compared with the device's own
  // counter and not with a fixed number.
  EXPECT_EQ(device_->Charges().Units(0), GetU16(&charge->data[21]));
}

TEST_F(SimDeviceTest, DialIsRefusedForBusyOrMissingExtensions) {
  Start();
  device_->RingExtension(1, "0301234");
  device_->SetPresent(3, false);
  struct Case {
    int ext;
    const char* number;
    std::uint8_t status;
  };
  // Status 3 means busy and 1 not possible. Dialled digits count from 1 but indexes from 0, so "4"
  // reaches the unplugged extension 3 and "2" the ringing extension 1.
  for (const Case& c :
       {Case{1, "55", 3}, Case{3, "55", 1}, Case{0, "4", 1}, Case{0, "2", 3}, Case{0, "", 1}}) {
    SCOPED_TRACE(testing::Message() << c.ext << " " << c.number);
    EXPECT_EQ(StatusOf(0x80, DialData(c.ext, c.number)), c.status);
  }
  EXPECT_EQ(device_->ExtensionPhase(0), CallModel::Phase::kIdle);
}

TEST_F(SimDeviceTest, InternalCallRingsTheOtherExtensionAndIsFree) {
  Start();
  ASSERT_EQ(StatusOf(0x80, DialData(0, "2")), 0);
  NextState();  // asked to lift the handset
  Bytes ringing = NextState();
  EXPECT_EQ(StateOf(ringing, 0), (ExtState{0, 1, 0, "2"}));
  // An internal caller appears as # and its number counted from 1, so extension 0 is shown as
  // "#1".
  EXPECT_EQ(StateOf(ringing, 1), (ExtState{0, 0, 1, "#1"}));
  EXPECT_EQ(NextTexts(), (std::array<int, 4>{
                             StatusTextCode(StringId::kDeviceStatusDialling),
                             StatusTextCode(StringId::kDeviceStatusIncomingInternalCall), 0, 0}));
  ASSERT_TRUE(device_->Answer(1));
  Bytes talking = NextState();
  // Once answered, the caller sees "#2" in place of the digit it dialled.
  EXPECT_EQ(StateOf(talking, 0), (ExtState{0, 1, 1, "#2"}));
  EXPECT_EQ(StateOf(talking, 1), (ExtState{0, 1, 0, "#1"}));
  ASSERT_TRUE(device_->HangUp(1));
  Bytes ended = NextState();
  EXPECT_EQ(StateOf(ended, 0), (ExtState{0, 0, 0, ""}));
  EXPECT_EQ(StateOf(ended, 1), (ExtState{0, 0, 0, ""}));
  // Idle means nothing is left to send, so a charge record still on its way could not escape the
  // count below.
  ASSERT_TRUE(device_->WaitIdle(PcPeer::kPatience));
  EXPECT_EQ(device_->FramesSent(kChargeRecordMessage), 0);
}

TEST_F(SimDeviceTest, GroupCallRingsEveryOtherMember) {
  options_.type = "PTT_NL";  // group call digit 6
  Start();
  // This table holds the group members: extension 2 is left out, so it must neither ring nor get a
  // status text.
  ASSERT_EQ(StatusOf(0x84, {1, 1, 0, 1}), 0);
  ASSERT_EQ(StatusOf(0x80, DialData(0, "6")), 0);
  NextState();
  Bytes ringing = NextState();
  EXPECT_EQ(StateOf(ringing, 1).s3, 1);
  EXPECT_EQ(StateOf(ringing, 2).s3, 0);
  EXPECT_EQ(StateOf(ringing, 3).s3, 1);
  EXPECT_EQ(NextTexts(),
            (std::array<int, 4>{StatusTextCode(StringId::kDeviceStatusDialling),
                                StatusTextCode(StringId::kDeviceStatusIncomingGroupCall), 0,
                                StatusTextCode(StringId::kDeviceStatusIncomingGroupCall)}));
  ASSERT_TRUE(device_->Answer(3));
  Bytes talking = NextState();
  EXPECT_EQ(StateOf(talking, 1), (ExtState{0, 0, 0, ""}));  // stops ringing
  EXPECT_EQ(StateOf(talking, 3), (ExtState{0, 1, 0, "#1"}));
}

TEST_F(SimDeviceTest, IncomingCallIsAnsweredAndEndedWithItsChargeRecord) {
  Start();
  ASSERT_TRUE(device_->RingExtension(2, "0301234"));
  EXPECT_EQ(StateOf(NextState(), 2), (ExtState{0, 0, 1, "0301234"}));
  EXPECT_EQ(
      NextTexts(),
      (std::array<int, 4>{0, 0, StatusTextCode(StringId::kDeviceStatusIncomingExternalCall), 0}));
  EXPECT_FALSE(device_->RingExtension(2, "999"));  // already ringing
  ASSERT_TRUE(device_->Answer(2));
  EXPECT_EQ(StateOf(NextState(), 2), (ExtState{0, 1, 0, "0301234"}));
  EXPECT_EQ(NextTexts()[2], StatusTextCode(StringId::kDeviceStatusConnected));
  ASSERT_TRUE(device_->EndCall(2, 4, 95, "0301234"));
  EXPECT_EQ(StateOf(NextState(), 2), (ExtState{0, 0, 0, ""}));
  EXPECT_EQ(NextTexts()[2], StatusTextCode(StringId::kDeviceStatusCallEnded));
  auto charge = pc_->NextWith(kChargeRecordMessage);
  ASSERT_TRUE(charge);
  const Bytes& r = charge->data;
  ASSERT_EQ(r.size(), 32u);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(GetText(&r[1], 20), "0301234");
  EXPECT_EQ(GetU16(&r[21]), 4);
  EXPECT_EQ(GetU16(&r[23]), 95);
  // The last five bytes are the fixed date: year in two digits, month, day, hour and minute.
  EXPECT_THAT(Bytes(r.begin() + 27, r.end()), ElementsAre(24, 3, 15, 14, 30));

  Bytes counters = Read(0x0B);
  // The counters are 32-bit values by extension index, so extension 2 starts at 2 * 4 = 8. The
  // block for the current month begins at 16.
  EXPECT_EQ(GetU32(&counters[8]), 4u);       // units of extension 3
  EXPECT_EQ(GetU32(&counters[16 + 8]), 4u);  // this month
  ASSERT_EQ(StatusOf(0x8B, {0}), 0);         // units only
  counters = Read(0x0B);
  EXPECT_EQ(GetU32(&counters[8]), 0u);
  EXPECT_EQ(GetU32(&counters[16 + 8]), 4u);
  ASSERT_EQ(StatusOf(0x8B, {1}), 0);  // with the statistics
  EXPECT_EQ(GetU32(&Read(0x0B)[16 + 8]), 0u);
}

TEST_F(SimDeviceTest, CallWaitingAndUnpluggingAreReported) {
  Start();
  ASSERT_TRUE(device_->CallWaiting(0, "777"));
  auto a2 = pc_->NextWith(kCallWaitingMessage);
  ASSERT_TRUE(a2);
  ASSERT_EQ(a2->data.size(), 92u);
  // Here one flag per extension comes first, and the names follow from byte 4.
  EXPECT_THAT(Bytes(a2->data.begin(), a2->data.begin() + 4), ElementsAre(1, 0, 0, 0));
  EXPECT_EQ(GetText(&a2->data[4], 20), "777");
  EXPECT_EQ(NextTexts(),
            (std::array<int, 4>{StatusTextCode(StringId::kDeviceStatusCallWaiting), 0, 0, 0}));

  ASSERT_TRUE(device_->SetPresent(3, false));
  EXPECT_EQ(StateOf(NextState(), 3), (ExtState{2, 0, 0, ""}));
  EXPECT_EQ(NextTexts()[3], StatusTextCode(StringId::kDeviceStatusExtensionUnplugged));
  // An unplugged extension cannot ring, and the refused call must leave no message before the next
  // state is read.
  EXPECT_FALSE(device_->RingExtension(3, "1"));
  ASSERT_TRUE(device_->SetPresent(3, true));
  EXPECT_EQ(StateOf(NextState(), 3), (ExtState{0, 0, 0, ""}));
  EXPECT_EQ(NextTexts()[3], StatusTextCode(StringId::kDeviceStatusExtensionPlugged));
}

TEST_F(SimDeviceTest, LongFormsCarry32CharacterNames) {
  options_.longNames = true;
  options_.longChargeRecords = true;
  Start();
  const std::string name(40, '5');
  device_->RingExtension(1, name);
  Bytes a0 = NextState();
  // The longer names give 12 + 4 * 32 = 140 bytes, and 4 + 4 * 32 = 132 for call waiting.
  ASSERT_EQ(a0.size(), 140u);
  EXPECT_EQ(GetText(&a0[12 + 32], 32), name.substr(0, 32));  // cut at the field, no terminator
  device_->CallWaiting(1, "777");
  auto a2 = pc_->NextWith(kCallWaitingMessage);
  ASSERT_TRUE(a2);
  EXPECT_EQ(a2->data.size(), 132u);
  device_->EndCall(1, 7, 60, "0301234");
  auto charge = pc_->NextWith(kChargeRecordMessage);
  ASSERT_TRUE(charge);
  ASSERT_EQ(charge->data.size(), 44u);
  // The number field is 12 bytes longer than in the short record, so the units move from 21 to 33
  // and the year from 27 to 39.
  EXPECT_EQ(GetU16(&charge->data[33]), 7);
  EXPECT_EQ(charge->data[39], 24);
}

TEST_F(SimDeviceTest, ExchangeDiversionsAreReportedOneByOneAfterTheRequest) {
  Start();
  // The layout is the kind at 0, the MSN at 2 and the target at 23, with 21 bytes for each text: 2
  // + 21 + 21 = 44.
  auto entry = [](int step, const std::string& msn, const std::string& target) {
    Bytes data(44, 0);
    data[0] = static_cast<std::uint8_t>(step);
    PutText(&data[2], 21, msn);
    PutText(&data[23], 21, target);
    return data;
  };
  ASSERT_EQ(StatusOf(0x88, entry(1, "123", "0301234")), 0);
  ASSERT_EQ(StatusOf(0x88, entry(0, "", "999")), 0);
  // A target of 21 characters fills its field completely, leaving no room for a terminator.
  ASSERT_EQ(StatusOf(0x88, entry(2, "123", std::string(21, '8'))), 0);

  const Clock::TimePoint asked = GetClock().Now();
  ASSERT_EQ(StatusOf(0x08), 0);
  std::vector<PcPeer::Frame> reports;
  for (int i = 0; i < 3; ++i) {
    auto report = pc_->NextWith(kExchangeDiversionMessage);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->data.size(), 44u);
    reports.push_back(*report);
  }
  auto describe = [](const Bytes& d) {
    return std::to_string(d[0]) + ":" + GetText(&d[2], 21) + ">" + GetText(&d[23], 21);
  };
  // The entry for all MSNs was programmed second but is reported first, so the order does not
  // follow the programming.
  EXPECT_EQ(describe(reports[0].data), "0:>999");
  EXPECT_EQ(describe(reports[1].data), "1:123>0301234");
  EXPECT_EQ(describe(reports[2].data), "2:123>" + std::string(21, '8'));
  EXPECT_GE(reports[0].at - asked, options_.diversionReportPause);
  // A pause precedes each report, so the third comes at least three pauses after the request.
  EXPECT_GE(reports[2].at - asked, 3 * options_.diversionReportPause);

  // An empty MSN with an empty target cancels that kind for every MSN.
  ASSERT_EQ(StatusOf(0x88, entry(1, "", "")), 0);
  ASSERT_EQ(StatusOf(0x88, entry(2, "123", "")), 0);
  ASSERT_EQ(StatusOf(0x08), 0);
  ASSERT_TRUE(pc_->NextWith(kExchangeDiversionMessage));
  EXPECT_TRUE(pc_->QuietFor(3000ms));
  // Both entries for "123" are gone and the kind 0 entry for all MSNs remains, which explains the
  // single report above.
  EXPECT_EQ(device_->ExchangeDiversionEntries().size(), 1u);
}

TEST_F(SimDeviceTest, OverlongIdentificationTextIsCutToFitOneFrame) {
  Start();
  device_->SetIdentificationText("$Version: 9.9$End: " + std::string(3000, 'x'));
  auto reply = pc_->Request(0x09);
  ASSERT_TRUE(reply);
  ASSERT_LE(reply->data.size(), FrameCodec::kMaxFrameData);
  EXPECT_EQ(reply->data.back(), 0);  // still NUL-terminated
  EXPECT_THAT(std::string(reply->data.begin() + 1, reply->data.end()),
              ::testing::StartsWith("$Version: 9.9$End: xxx"));
}

TEST_F(SimDeviceTest, ServiceTestsAndSelfTestAnswer) {
  options_.selfTestCode = 5;
  Start();
  EXPECT_EQ(StatusOf(0x8A, {0x61}), 0);
  EXPECT_EQ(StatusOf(0x8A, {0x60}), 0);
  EXPECT_THAT(device_->ServiceTests(), ElementsAre(0x61, 0x60));
  const Clock::TimePoint sent = GetClock().Now();
  auto selfTest = pc_->Request(0x0A);
  ASSERT_TRUE(selfTest);
  EXPECT_THAT(selfTest->data, ElementsAre(5));
  // The reply itself is held back until the test is over, so the result code arrives only after
  // the full duration.
  EXPECT_GE(selfTest->at - sent, options_.selfTestDuration);
}

}  // namespace
}  // namespace lumo::sim
