// The link engine and the device message handling over the CAPI path, with a
// scripted far end that can order replies and device messages at will.
#include <gtest/gtest.h>

#include <thread>

#include "device_link/device_link.h"
#include "device_link/pipe_port.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "tests/device_link/recording_sinks.h"
#include "tests/device_link/scripted_channel.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

using test::RecordingUi;
using test::ScriptedChannel;
using test::SentFrame;
using namespace std::chrono_literals;

constexpr Clock::Duration kGenerous = 20000ms;  // logical; 1 s real at factor 20

// Builds a 92-byte message: 12 leading bytes, then four zero-padded name fields of 20 bytes. The
// extension counts from 0, so the name of extension 1 starts at 12 + 20 = 32. A name must fit its
// 20 bytes or it runs into the next field.
std::vector<std::uint8_t> Names20(std::vector<std::uint8_t> head, const std::string& name,
                                  int extension) {
  head.resize(12 + 80, 0);
  for (std::size_t i = 0; i < name.size(); ++i) head[12 + 20 * extension + i] = name[i];
  return head;
}

// Joins a real link to a scripted far end. Member order matters: scoped_ takes clock_, link_ takes
// the services of ui_, and channel_ takes link_, so each is built after what it uses.
class CapiPathTest : public ::testing::Test {
 protected:
  CapiPathTest() { link_.SetTransparentChannel(&channel_); }
  // Members are destroyed in reverse order, channel_ before link_. Closing here stops the link
  // while the channel it was given still exists.
  ~CapiPathTest() override { link_.Close(); }

  void OpenLink() {
    // A failed ASSERT in a helper returns from the helper alone; the test that called it runs on.
    link_.Open(false);
    ASSERT_EQ(link_.LinkMode(), LinkMode::kTransparentOpen);
  }
  // Everything fed before has been handled by the reader and the indication thread.
  void Sync() {
    // Uses an A4 message as a marker: frames are handled in order, so its acknowledgement E4 shows
    // that earlier ones have been read. The count must be taken before feeding, or a quick
    // acknowledgement would already be in it and the wait would run out. Each call adds one E4 to
    // the sent frames.
    std::size_t before = channel_.SentWithCode(0xE4).size();
    channel_.Feed(0xA4, {});
    ASSERT_TRUE(channel_.WaitForSent(0xE4, before + 1, kGenerous));
    ASSERT_TRUE(link_.IndicationThread().WaitIdle(kGenerous));
  }
  // An acknowledgement carries the message code with bit 0x40 set and a single status byte: A1 is
  // answered by E1.
  static bool IsAck(const SentFrame& frame, std::uint8_t code, std::uint8_t status) {
    return frame.code == (code | 0x40) && frame.data == std::vector<std::uint8_t>{status};
  }
  std::size_t AcksOf(std::uint8_t code) { return channel_.SentWithCode(code | 0x40).size(); }

  ScaledClock clock_{20};
  ScopedClock scoped_{clock_};
  RecordingUi ui_;
  DeviceLink link_{1, 19200, 1, ui_.Services()};
  ScriptedChannel channel_{link_};
};

TEST_F(CapiPathTest, OpenRunsThroughTheTransparentModeAndCloseEndsIt) {
  OpenLink();
  EXPECT_FALSE(link_.Serial().IsOpen());
  EXPECT_TRUE(link_.Pipe().IsOpen());
  EXPECT_TRUE(link_.IndicationThread().IsRunning());
  // The fixture's destructor closes the link once more, so Close has to bear being called twice.
  link_.Close();
  EXPECT_EQ(channel_.closedTransparent.load(), 1);
  EXPECT_GE(channel_.shutdowns.load(), 1);
  EXPECT_FALSE(link_.Pipe().IsOpen());
  EXPECT_FALSE(link_.IndicationThread().IsRunning());
}

TEST_F(CapiPathTest, DeviceMessageDuringAWaitIsAcknowledgedAndDoesNotCompleteTheRequest) {
  OpenLink();
  int sends = 0;
  channel_.SetResponder([&](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code != 0x02) return;
    if (++sends == 1) {
      // The first two bytes are the text number, low byte first: 0x4E52 = 20050. With no 0x42
      // reply, the request stays unanswered and has to be sent again.
      far.Feed(0xA1, {0x52, 0x4E, 0, 0, 0, 0, 0, 0});  // only a status text
    } else {
      // A reply has the request code plus 0x40. Its first byte is the status, here 0, and the four
      // values follow.
      far.Feed(0x42, {0, 1, 0, 1, 0});
    }
  });
  Clock::TimePoint start = clock_.Now();
  ExtensionValues lines{};
  EXPECT_TRUE(link_.ReadExternalLines(lines));
  auto elapsed = std::chrono::duration_cast<Clock::Duration>(clock_.Now() - start);
  EXPECT_EQ(lines, (ExtensionValues{1, 0, 1, 0}));
  EXPECT_EQ(sends, 2);
  // The first wait must run its full 2000 ms although the status text arrived during it; the upper
  // limit leaves no room for a second such wait.
  EXPECT_GE(elapsed, 2000ms);
  EXPECT_LT(elapsed, 3900ms);
  Sync();
  EXPECT_EQ(AcksOf(0xA1), 1u);
  EXPECT_TRUE(ui_.MessageIds().empty());
  ASSERT_EQ(ui_.StatusLines().size(), 1u);  // the status text 20050 of extension 1
  EXPECT_EQ(ui_.StatusLines()[0].extension, 0);
}

TEST_F(CapiPathTest, AcknowledgementDoesNotLoseAReplyNotYetCollected) {
  OpenLink();
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code != 0x04) return;
    // The reply and, right behind it, a device message in one write.
    std::vector<std::uint8_t> bytes = far.Frame(0x44, {0, 9, 8, 7, 6});
    std::vector<std::uint8_t> message = far.Frame(0xA4, {});
    bytes.insert(bytes.end(), message.begin(), message.end());
    // Both frames arrive together, so the link may have to acknowledge A4 while the reply still
    // lies uncollected.
    far.FeedBytes(bytes);
  });
  ExtensionValues group{};
  EXPECT_TRUE(link_.ReadGroupCall(group));
  EXPECT_EQ(group, (ExtensionValues{9, 8, 7, 6}));
  // A lost reply would show up here as a second request, even though the values came out right in
  // the end.
  EXPECT_EQ(channel_.SentWithCode(0x04).size(), 1u);
  ASSERT_TRUE(channel_.WaitForSent(0xE4, 1, kGenerous));
}

TEST_F(CapiPathTest, LateReplyToAnotherRequestDoesNotCompleteTheWaitingOne) {
  OpenLink();
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code != 0x03) return;
    // Its status is 0 and its length fits, so the code alone tells it from the awaited 0x43. Were
    // it taken, the values would be fives.
    far.Feed(0x42, {0, 5, 5, 5, 5});  // a late answer to an earlier request
    far.Feed(0x43, {0, 1, 1, 0, 0});
  });
  ExtensionValues suppression{};
  EXPECT_TRUE(link_.ReadCallWaitingSuppression(suppression));
  EXPECT_EQ(suppression, (ExtensionValues{1, 1, 0, 0}));
  EXPECT_EQ(channel_.SentWithCode(0x03).size(), 1u);
}

struct UnsolicitedCase {
  std::uint8_t code;
  std::vector<std::uint8_t> data;
  int ackStatus;  // -1: not acknowledged
};

class UnsolicitedFrameTest : public CapiPathTest,
                             public ::testing::WithParamInterface<UnsolicitedCase> {};

TEST_P(UnsolicitedFrameTest, IsAcknowledgedWithItsStatus) {
  OpenLink();
  const UnsolicitedCase& c = GetParam();
  channel_.Feed(c.code, c.data);
  // Needed above all for the case without acknowledgement: an empty list proves something only
  // once a later message has been answered.
  Sync();
  auto acks = channel_.SentWithCode(c.code | 0x40);
  // Tested before the cast below, because -1 as a byte is 0xFF, which is a real status for
  // unexpected codes.
  if (c.ackStatus < 0) {
    EXPECT_TRUE(acks.empty());
  } else {
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(IsAck(acks[0], c.code, static_cast<std::uint8_t>(c.ackStatus)));
  }
  EXPECT_TRUE(ui_.PostedMessages().empty());
  EXPECT_TRUE(ui_.MessageIds().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UnsolicitedFrameTest,
    ::testing::Values(UnsolicitedCase{0x05, {}, 0xFF},  // below 0x40: not expected
                      UnsolicitedCase{0x3F, {1, 2}, 0xFF},
                      UnsolicitedCase{0xA6, {1}, 0xFF},  // unknown device message
                      UnsolicitedCase{0xBF, {}, 0xFF},
                      UnsolicitedCase{0xB0, {0}, -1},       // restart report: never
                      UnsolicitedCase{0xA0, {1, 2, 3}, 0},  // too short: taken, ignored
                      UnsolicitedCase{0xA3, {1, 2, 3}, 0}, UnsolicitedCase{0xA5, {}, 0}));

TEST_F(CapiPathTest, ExtensionStatesPostOnlyChangesButAreAllAcknowledged) {
  OpenLink();
  auto ringing = Names20({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, "0301234", 1);
  channel_.Feed(0xA0, ringing);
  // The same state again: it is acknowledged like the first but must not post a second message.
  channel_.Feed(0xA0, ringing);
  Sync();
  EXPECT_EQ(AcksOf(0xA0), 2u);
  EXPECT_EQ(link_.LampState(1), CIndThread::kLampRinging);
  // An empty name leaves the field all zeros, which is posted as no text and not as an empty
  // string.
  auto idle = Names20(std::vector<std::uint8_t>(12, 0), "", 1);
  channel_.Feed(0xA0, idle);
  // The ringing lamp had to be read before this message was fed, since the new state replaces it.
  Sync();
  EXPECT_EQ(link_.LampState(1), CIndThread::kLampIdle);
  auto posted = ui_.PostedMessages();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, WindowMessage::kCallStateChanged);
  EXPECT_EQ(posted[0].extension, 1);
  EXPECT_EQ(posted[0].text, std::optional<std::string>("0301234"));
  EXPECT_EQ(posted[1].extension, 1);
  EXPECT_EQ(posted[1].text, std::nullopt);
  EXPECT_EQ(link_.LastReported().extensionStatus[1], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(CapiPathTest, CallWaitingPostsChangesWithTheName) {
  OpenLink();
  std::vector<std::uint8_t> waiting(92, 0);
  waiting[3] = 1;
  const std::string name = "Ana";
  // Here the names start at offset 4, not 12 as in the A0 message. Extension 3 has its flag at
  // offset 3 and its name at 4 + 3 * 20 = 64.
  std::copy(name.begin(), name.end(), waiting.begin() + 4 + 3 * 20);
  channel_.Feed(0xA2, waiting);
  channel_.Feed(0xA2, waiting);
  Sync();
  auto posted = ui_.PostedMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WindowMessage::kCallWaiting);
  EXPECT_EQ(posted[0].extension, 3);
  EXPECT_EQ(posted[0].text, std::optional<std::string>("Ana"));
  EXPECT_EQ(link_.LampState(3), CIndThread::kLampCallWaiting);
}

TEST_F(CapiPathTest, ChargeRecordReachesTheChargeTable) {
  test::RecordingChargeSink table;
  link_.SetChargeRecordSink(&table);
  OpenLink();
  std::vector<std::uint8_t> record(32, 0);
  record[0] = 2;
  record[1] = '5';
  // The units are stored low byte first: 0x012C = 300. The year byte 99 at offset 27 is read as
  // 1999.
  record[21] = 0x2C;
  record[22] = 0x01;
  record[27] = 99;
  record[28] = 6;
  record[29] = 1;
  channel_.Feed(0xA3, record);
  Sync();
  ASSERT_EQ(table.Records().size(), 1u);
  EXPECT_EQ(table.Records()[0].units, 300);
  EXPECT_EQ(table.Records()[0].localTime.tm_year + 1900, 1999);
  EXPECT_EQ(ui_.PostedMessages().back().message, WindowMessage::kChargeRecordAdded);
  // The table is a local and goes before the fixture does, so the link is closed and its pointer
  // to the table cleared while the table still exists.
  link_.Close();
  link_.SetChargeRecordSink(nullptr);
}

TEST_F(CapiPathTest, ExchangeDiversionsGoToThePageThatAsked) {
  OpenLink();
  test::RecordingDiversionPage page;
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code != 0x08) return;
    // The reply merely confirms the request. The entries come afterwards as separate A5 messages,
    // so the test must call Sync before it looks at the page.
    far.Feed(0x48, {0});
    std::vector<std::uint8_t> entry(44, 0);
    entry[0] = 1;
    entry[2] = '7';
    entry[23] = '8';
    far.Feed(0xA5, entry);
  });
  EXPECT_TRUE(link_.RequestExchangeDiversions(&page));
  Sync();
  EXPECT_EQ(page.Entries(), (std::vector<std::string>{"7>8:0/1"}));
  // From here on the link must not use the page. The late entry is still handled, as the Sync
  // after it shows, but adds nothing.
  link_.ReleaseExchangeDiversionSink(&page);
  std::vector<std::uint8_t> late(44, 0);
  channel_.Feed(0xA5, late);  // the page has gone: dropped
  Sync();
  EXPECT_EQ(page.Entries().size(), 1u);
}

TEST_F(CapiPathTest, FailedCapiSendIsATransmissionProblem) {
  OpenLink();
  // A nonzero send result makes the request fail. The user sees one message with the information
  // tone, not the error tone.
  channel_.sendResult = 1;
  EXPECT_FALSE(link_.HangUp(0));
  auto messages = ui_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kTransmissionProblem);
  EXPECT_EQ(messages[0].tone, Tone::kInformation);
}

TEST_F(CapiPathTest, RestartReportIsAwaitedOnlyAfterTheCall) {
  OpenLink();
  channel_.Feed(0xB0, {0});  // before the wait: not seen
  // Makes sure the early report has been handled before the wait begins, so that the wait cannot
  // pick it up after all.
  Sync();
  EXPECT_FALSE(link_.WaitForRestartReport());

  std::atomic<bool> stop{false};
  std::atomic<std::uint8_t> status{0};
  // The test cannot tell when the wait has begun, so reports are repeated until one falls inside
  // it. The thread uses stop and status by reference and must be joined before they go out of
  // scope.
  std::thread device([&] {
    while (!stop) {
      channel_.Feed(0xB0, {status.load()});
      std::this_thread::sleep_for(5ms);
    }
  });
  // EXPECT and not ASSERT: returning early would destroy a thread that is still joinable, which
  // ends the whole program.
  EXPECT_TRUE(link_.WaitForRestartReport());
  status = 3;
  // Lets the reports with status 0 that were fed earlier drain, so the next wait meets status 3,
  // which counts as failure.
  Sync();
  EXPECT_FALSE(link_.WaitForRestartReport());
  stop = true;
  device.join();
  EXPECT_TRUE(channel_.SentWithCode(0xF0).empty());
}

TEST_F(CapiPathTest, ResetAndReconnectRebuildsTheTransparentLink) {
  OpenLink();
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code == 0x90) far.Feed(0xD0, {0});
  });
  EXPECT_TRUE(link_.ResetAndReconnect(false));
  // With false the link is reset without a reconnect of the channel; passing true adds exactly
  // one.
  EXPECT_EQ(channel_.reconnects.load(), 0);
  EXPECT_TRUE(link_.ResetAndReconnect(true));
  EXPECT_EQ(channel_.reconnects.load(), 1);
  for (const SentFrame& frame : channel_.SentWithCode(0x90)) {
    EXPECT_EQ(frame.data, std::vector<std::uint8_t>{3});
  }
}

TEST_F(CapiPathTest, MessageArrivingWhileTheTransparentModeIsRebuiltShowsNothing) {
  ManualResetEvent handled;
  // Sync cannot be used in this test, as it waits for an acknowledgement that has no path out. The
  // observer signals instead that the message was handled.
  link_.SetDeviceMessageObserver([&](std::uint8_t code, const std::uint8_t*, std::size_t) {
    if (code == 0xA4) handled.Set();
  });
  OpenLink();
  channel_.CloseTransparent();  // mode 4: no path to answer on
  channel_.Feed(0xA4, {});
  ASSERT_TRUE(handled.WaitFor(kGenerous));
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_TRUE(channel_.SentWithCode(0xE4).empty());
  channel_.OpenTransparent();
}

TEST_F(CapiPathTest, TransparentModeThatDoesNotOpenFallsBackToTheComPorts) {
  test::PtyLink noDevice(9);  // the search finds nothing on COM1..COM8
  channel_.openSucceeds = false;
  // Declines the question whether to search again. That ends the search, and Open reports the
  // failure by throwing.
  ui_.QueueAnswers({MessageResult::kNo});
  try {
    link_.Open(true);
    FAIL() << "no device should be found";
  } catch (const CPortException& exception) {
    EXPECT_EQ(exception.Code(), CPortException::kOpenFailed);
  }
  // The failed attempt at the transparent mode has been shut down once by the time Open throws.
  EXPECT_EQ(channel_.shutdowns.load(), 1);
  EXPECT_FALSE(link_.Pipe().IsOpen());
  auto progress = ui_.ProgressCalls();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress[0].id, ProgressTextId::kSearchingDevice);
  EXPECT_EQ(progress[0].percent, 50);
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kSearchAgain}));
}

TEST_F(CapiPathTest, ServiceTestsReportOnlyThe96KilohertzFailure) {
  OpenLink();
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    // Status 4 is the one ShowLinkError turns into a transmission problem. Both tests fail with
    // it, but 0x61 stays silent and 0x60 shows the message.
    if (frame.code == 0x8A) far.Feed(0xCA, {4});
  });
  EXPECT_FALSE(link_.ServiceTest(0x61));
  EXPECT_TRUE(ui_.MessageIds().empty());
  EXPECT_FALSE(link_.ServiceTest(0x60));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kTransmissionProblem}));
  auto sent = channel_.SentWithCode(0x8A);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data, std::vector<std::uint8_t>{0x61});
  EXPECT_EQ(sent[1].data, std::vector<std::uint8_t>{0x60});
}

TEST_F(CapiPathTest, TransactOnceSendsOnce) {
  OpenLink();
  // Nothing answers yet. Unlike ReadExternalLines, which sends again after a wait without reply,
  // this call gives up after one send.
  EXPECT_EQ(link_.TransactOnce(0x09, nullptr, 0), DeviceLink::kNoReply);
  EXPECT_EQ(channel_.SentWithCode(0x09).size(), 1u);
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code == 0x09) {
      // Fields begin with a dollar sign and have a name, a colon and a value. The text has no date
      // field, so dateTime stays empty below.
      std::string text = "$Version: 7$Type: T$End: x";
      std::vector<std::uint8_t> reply{0};
      reply.insert(reply.end(), text.begin(), text.end());
      far.Feed(0x49, reply);
    }
  });
  IdentificationInfo info;
  EXPECT_TRUE(link_.IdentifyOnce(&info));
  EXPECT_EQ(info.version, "7");
  EXPECT_EQ(info.type, "T");
  EXPECT_EQ(info.dateTime, "");
}

TEST_F(CapiPathTest, GarbledFramesAreDroppedAndTheNextFrameIsTaken) {
  OpenLink();
  std::vector<std::uint8_t> bad = channel_.Frame(0xA1, std::vector<std::uint8_t>(8, 0));
  // The last byte before the closing flag belongs to the checksum; the payload itself stays
  // intact.
  bad[bad.size() - 2] ^= 0x01;  // wrong FCS
  channel_.FeedBytes(bad);
  // The trailing 11 13 leave a frame unfinished. The flag that opens the frame fed by Sync must
  // end it, and that frame must still be taken whole.
  channel_.FeedBytes({0x7E, 0x55, 0x7E, 0x7E, 0x11, 0x13});  // line noise, a too short frame
  Sync();
  EXPECT_TRUE(channel_.SentWithCode(0xE1).empty());
  EXPECT_EQ(AcksOf(0xA4), 1u);
}

std::vector<std::uint8_t> ChargeCounterReply(std::uint8_t year, std::uint8_t month) {
  std::vector<std::uint8_t> reply(1 + 226, 0);  // status 0, then the counters
  std::uint8_t* data = reply.data() + 1;
  for (int e = 0; e < 4; ++e) {
    data[4 * e] = static_cast<std::uint8_t>(10 + e);       // units
    data[16 + 4 * e] = static_cast<std::uint8_t>(20 + e);  // second counters
    for (int m = 1; m <= 12; ++m) {
      // Twelve 4-byte counters per extension follow the month byte, ending at 34 + 4 * 48 = 226.
      // Extension index 1 in month 7 lies at 34 + 4 * 18 = 106 and reads 256 + 7 = 263.
      std::size_t at = 34 + 4 * (12 * e + m - 1);
      data[at] = static_cast<std::uint8_t>(m);
      data[at + 1] = static_cast<std::uint8_t>(e);  // 256 * e + m
    }
  }
  data[0] = 0x01;  // extension 1: 0x0201 units, little-endian
  data[1] = 0x02;
  data[32] = year;
  data[33] = month;
  return reply;
}

TEST_F(CapiPathTest, ChargeCountersYearAndMonthRules) {
  OpenLink();
  struct Case {
    std::uint8_t yearByte, monthByte;
    unsigned year, month;
  };
  // Year bytes 5 and 37 count from 2000, while 70, 99 and 255 count from 1900; 50 comes out as
  // 1970. Months outside 1 to 12 are moved to the nearer end: 0 becomes 1 and 13 becomes 12.
  for (Case c : {Case{99, 5, 1999, 5}, Case{5, 0, 2005, 1}, Case{50, 13, 1970, 12},
                 Case{37, 12, 2037, 12}, Case{70, 1, 1970, 1}, Case{255, 7, 2155, 7}}) {
    // The responder holds c by reference and c ends with this pass, so no request may be sent
    // until the next SetResponder call replaces it.
    channel_.SetResponder([&](ScriptedChannel& far, const SentFrame& frame) {
      if (frame.code == 0x0B) far.Feed(0x4B, ChargeCounterReply(c.yearByte, c.monthByte));
    });
    ChargeCounters counters;
    ASSERT_TRUE(link_.ReadChargeCounters(counters));
    EXPECT_EQ(counters.year, c.year) << int(c.yearByte);
    EXPECT_EQ(counters.month, c.month) << int(c.monthByte);
    EXPECT_EQ(counters.units, (ExtensionValues{0x0201, 11, 12, 13}));
    // Index 0 holds the second counters, so the months can be looked up by their own numbers 1 to
    // 12.
    EXPECT_EQ(counters.monthly[0], (ExtensionValues{20, 21, 22, 23}));
    EXPECT_EQ(counters.monthly[7], (ExtensionValues{7, 256 + 7, 512 + 7, 768 + 7}));
  }
  // A failed read leaves the preset values.
  channel_.SetResponder([](ScriptedChannel& far, const SentFrame& frame) {
    if (frame.code == 0x0B) far.Feed(0x4B, {2});
  });
  ChargeCounters counters;
  // Values that differ from the presets, to show that the read overwrites what the caller passed
  // in even when it fails.
  counters.units = {9, 9, 9, 9};
  counters.year = 2020;
  EXPECT_FALSE(link_.ReadChargeCounters(counters));
  EXPECT_EQ(counters.year, 1970u);
  EXPECT_EQ(counters.month, 1u);
  EXPECT_EQ(counters.units, (ExtensionValues{0, 0, 0, 0}));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kInternalError}));
}

TEST(ClosedLinkTest, RequestOnAClosedPortReportsTheDeviceNotFound) {
  RecordingUi ui;
  DeviceLink link(1, 19200, 1, ui.Services());
  ExtensionValues values{7, 7, 7, 7};
  EXPECT_FALSE(link.ReadExternalLines(values));
  // The sevens are cleared although nothing could be sent, so a caller that ignores the result
  // sees zeros and not old values.
  EXPECT_EQ(values, (ExtensionValues{0, 0, 0, 0}));
  auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kDeviceNotFound);
  EXPECT_EQ(messages[0].tone, Tone::kError);
  try {
    // Transact lets the port exception through, whereas ReadExternalLines above turned it into a
    // message and a false result.
    link.Transact(0x09, nullptr, 0);
    FAIL();
  } catch (const CPortException& exception) {
    EXPECT_EQ(exception.Code(), CPortException::kNotOpen);
  }
}

// What the user is told for each request result and port failure.
TEST(ClosedLinkTest, LinkErrorsAndPortFailuresShowTheirMessageAndTone) {
  // Serves both tables. In the first, shown is the return value expected from ShowLinkError; in
  // the second, result holds an exception code and shown tells whether a message appears.
  struct Case {
    int result;
    std::optional<MessageId> message;  // none: no message
    Tone tone;
    bool shown;
  };
  const Case kResults[] = {
      {DeviceLink::kNoReply, MessageId::kNoReply, Tone::kError, true},
      {1, MessageId::kNoConnectionPossible, Tone::kError, true},
      {2, MessageId::kInternalError, Tone::kError, true},
      {3, MessageId::kExtensionBusy, Tone::kWarning, true},
      {4, MessageId::kTransmissionProblem, Tone::kError, true},
      {255, MessageId::kServiceUnavailable, Tone::kInformation, false},
      {0, std::nullopt, Tone::kError, false},
      {5, std::nullopt, Tone::kError, false},
      {DeviceLink::kSendRefused, std::nullopt, Tone::kError, false},
  };
  for (const Case& c : kResults) {
    RecordingUi ui;
    DeviceLink link(1, 19200, 1, ui.Services());
    // The return value does not say whether the user saw something: 255 shows a message and still
    // returns false, while 0, 5 and kSendRefused return false without one.
    EXPECT_EQ(link.ShowLinkError(c.result), c.shown) << c.result;
    auto messages = ui.Messages();
    if (!c.message) {
      EXPECT_TRUE(messages.empty()) << c.result;
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << c.result;
    EXPECT_EQ(messages[0].id, c.message) << c.result;
    EXPECT_EQ(messages[0].tone, c.tone) << c.result;
  }

  const Case kPortFailures[] = {
      {CPortException::kNotOpen, MessageId::kDeviceNotFound, Tone::kError, true},
      {CPortException::kCapiSendFailed, MessageId::kTransmissionProblem, Tone::kInformation, true},
      {CPortException::kOpenFailed, std::nullopt, Tone::kError, false},
      {CPortException::kWriteFailed, std::nullopt, Tone::kError, false},
      {CPortException::kBuildFrameFailed, std::nullopt, Tone::kError, false},
  };
  for (const Case& c : kPortFailures) {
    RecordingUi ui;
    DeviceLink link(1, 19200, 1, ui.Services());
    // An unopened port and a failed CAPI send reach the user here. Failures to open, to write or
    // to build a frame stay silent.
    link.HandlePortException(CPortException(c.result));
    auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), c.shown ? 1u : 0u) << c.result;
    if (!c.shown) continue;
    EXPECT_EQ(messages[0].id, c.message) << c.result;
    EXPECT_EQ(messages[0].tone, c.tone) << c.result;
  }
}

}  // namespace
}  // namespace lumo
