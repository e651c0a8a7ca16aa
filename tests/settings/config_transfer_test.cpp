// Load, transmit and factory settings of the three groups against the
// simulated telephone system: the order of progress calls and requests, the
// combined results, what the pages are shown and what the device then holds,
// the exchange's reports, and the snapshots kept before an overwrite.
#include "settings/config_transfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/settings/transfer_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using sim::SimFailure;
using Strings = std::vector<std::string>;

// Gives the tests a transfer wired to the simulated system, with recording pages in place of
// widgets. A test puts its edits into a page's toWrite, calls the transfer, then checks what the
// page was shown, what the device holds and the timeline of progress calls and requests.
class ConfigTransferTest : public test::TransferFixture {
 protected:
  // The options go to the base fixture, so they are in place before the members below are built.
  explicit ConfigTransferTest(sim::SimOptions options = {}) : TransferFixture(std::move(options)) {}

  test::TempFolder folder_;
  // Takes its path from folder_, so it has to be declared after it.
  SnapshotStore snapshots_{folder_ / "snapshots"};
  CSettings identity_;
  // The pages outlive the transfer, which stops the reports when it goes.
  test::RecordingPage msnPage_;
  test::RecordingPage diversionPage_;
  test::RecordingExchangePage exchangePage_;
  // Declared last so that it is destroyed first, while the store and the identity it got pointers
  // to still exist.
  ConfigTransfer transfer_{link_, known_, {&snapshots_, &identity_}, services_};

  // A configuration of the extension group in the device's own bytes.
  void GiveTheDeviceAnExtensionConfiguration() {
    // Starts from the present configuration, so parts not set here, such as the diversions, stay
    // as they are. The three flag arrays below differ from each other, so a mix-up between them
    // would show.
    sim::SimConfig config = device_.Config();
    config.SetMsn(0, 0, "1234#");
    config.SetMsn(0, 1, "55");
    config.SetMsn(2, 2, std::string(20, '7'));
    config.externalLines = {1, 0, 1, 0};
    config.callWaitingSuppression = {0, 1, 0, 0};
    config.groupCall = {0, 0, 1, 1};
    // Four blocks of four extensions, in the order CLIP, CLIR, COLP, COLR. The device's CLIP block
    // {1, 0, 0, 0} must therefore reach the page as {0, 1, 1, 1}, while the 5 in the COLR block
    // comes through as it is.
    config.clipClir = {1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 5};  // first three inverted
    device_.SetConfig(config);
  }
};

TEST_F(ConfigTransferTest, LoadExtensionsReadsEveryPartInItsOrderAndShowsIt) {
  GiveTheDeviceAnExtensionConfiguration();
  EXPECT_TRUE(transfer_.LoadExtensions(msnPage_));
  EXPECT_EQ(Timeline(), LoadExtensionsTimeline());
  ASSERT_EQ(msnPage_.shown.size(), 1u);
  const CSettings& shown = msnPage_.shown[0];
  EXPECT_EQ(shown.Msns.GetMsn(0, 0), "1234#");
  EXPECT_EQ(shown.Msns.GetMsn(2, 2), std::string(20, '7'));
  // The strings alone would not show stray bytes behind a number's end, so the block is compared
  // as a whole too.
  EXPECT_TRUE(std::equal(shown.Msns.Bytes().begin(), shown.Msns.Bytes().end(),
                         device_.Config().msns.begin()));
  EXPECT_EQ(shown.PreferedDialtones, (ExtensionValues{1, 0, 1, 0}));
  EXPECT_EQ(shown.CallWaitingTone, (ExtensionValues{0, 1, 0, 0}));
  EXPECT_EQ(shown.RingCircuit, (ExtensionValues{0, 0, 1, 1}));
  EXPECT_EQ(shown.CLIP, (ExtensionValues{0, 1, 1, 1}));
  EXPECT_EQ(shown.CLIR, (ExtensionValues{0, 0, 1, 0}));
  EXPECT_EQ(shown.COLP, (ExtensionValues{0, 0, 0, 0}));
  EXPECT_EQ(shown.COLR, (ExtensionValues{0, 0, 0, 5}));
  EXPECT_TRUE(ui_.MessageIds().empty());
  EXPECT_TRUE(known_.Has(ConfigGroup::kExtensions));
}

TEST_F(ConfigTransferTest, ReadsThatFailLeaveTheirPartAtTheDefaultsAndTheOthersStillRun) {
  GiveTheDeviceAnExtensionConfiguration();
  // The three failures end differently: silence uses up the repeated sends, while a refusal or a
  // short reply ends the request after one.
  device_.SetFailure(0x02, SimFailure::kSilent);          // never answered: three sends
  device_.SetFailure(0x04, SimFailure::kReplyStatus, 3);  // refused
  device_.SetFailure(0x07, SimFailure::kShortReply, 2);   // too short to read
  EXPECT_FALSE(transfer_.LoadExtensions(msnPage_));
  // Repeats of 02 add no progress step, and a failed part does not shift the percentages of the
  // parts after it.
  EXPECT_EQ(Timeline(), (Strings{P(Id::kLoadingMsns, 20), "01", P(Id::kLoadingExternalLines, 40),
                                 "02", "02", "02", P(Id::kLoadingCallWaitingSuppression, 60), "03",
                                 P(Id::kLoadingGroupCall, 80), "04", P(Id::kLoadingClipClir, 100),
                                 "07", P(kProgressClose, 100)}));
  // One message per failed part, in request order: 02, then 04, then 07.
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kNoReply, MessageId::kExtensionBusy,
                                           MessageId::kTransmissionProblem}));
  ASSERT_EQ(msnPage_.shown.size(), 1u);
  const CSettings& shown = msnPage_.shown[0];
  const CSettings defaults;
  EXPECT_EQ(shown.Msns.GetMsn(0, 1), "55");
  EXPECT_EQ(shown.CallWaitingTone, (ExtensionValues{0, 1, 0, 0}));
  EXPECT_EQ(shown.PreferedDialtones, defaults.PreferedDialtones);
  EXPECT_EQ(shown.RingCircuit, defaults.RingCircuit);
  // CLIP and COLR fall back together because the single reply to 07 carries both.
  EXPECT_EQ(shown.CLIP, defaults.CLIP);
  EXPECT_EQ(shown.COLR, defaults.COLR);
  EXPECT_FALSE(known_.Has(ConfigGroup::kExtensions));  // not seen completely
}

TEST_F(ConfigTransferTest, ADeviceThatAnswersOnlyTheMsnRequestShowsEveryFlagAtItsDefault) {
  GiveTheDeviceAnExtensionConfiguration();
  // The -1 entry covers commands without an entry of their own, so the one for 0x01 below still
  // lets the MSN request be answered on its first send.
  device_.SetFailure(-1, SimFailure::kSilent);
  device_.SetFailure(0x01, SimFailure::kAnswerOnNthSend, 1);
  EXPECT_FALSE(transfer_.LoadExtensions(msnPage_));
  const CSettings& shown = msnPage_.shown.at(0);
  EXPECT_EQ(shown.Msns.GetMsn(0, 0), "1234#");
  EXPECT_EQ(shown.PreferedDialtones, (ExtensionValues{1, 1, 1, 1}));  // external line on
  EXPECT_EQ(shown.RingCircuit, (ExtensionValues{1, 1, 1, 1}));        // group call on
  // These flags default to off, unlike the two above, so filling everything with zeros would not
  // pass for the defaults.
  EXPECT_EQ(shown.CallWaitingTone, (ExtensionValues{}));
  EXPECT_EQ(shown.CLIP, (ExtensionValues{}));
  EXPECT_EQ(shown.CLIR, (ExtensionValues{}));
}

TEST_F(ConfigTransferTest, TransmitExtensionsSendsTheSixCommandsAndTheMsnBlockByteForByte) {
  // A reference, so the lines below edit what the page hands over when the transfer asks for its
  // settings.
  CSettings& out = msnPage_.toWrite;
  out.Msns.SetMsn(0, 0, "0301234");
  // The mark travels as a '#' in the number's own field, so it is part of the bytes compared
  // below. The next numbers add a letter outside ASCII and a field filled to its last byte.
  out.Msns.SetOutgoingOnly(0, true);
  out.Msns.SetMsn(1, 2, "Ñ9");
  out.Msns.SetMsn(3, 0, std::string(20, '4'));
  out.PreferedDialtones = {0, 1, 0, 1};
  out.CallWaitingTone = {1, 0, 0, 0};
  out.RingCircuit = {0, 1, 1, 0};
  out.CLIP = {1, 1, 0, 0};
  out.CLIR = {0, 1, 0, 0};
  out.COLP = {0, 0, 1, 0};
  out.COLR = {0, 0, 0, 3};
  EXPECT_TRUE(transfer_.TransmitExtensions(msnPage_));
  // The store command 89[1] has to come after the five writes, because it makes permanent what the
  // device holds at that moment.
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kSendingMsns, 14), "81", P(Id::kSendingExternalLines, 28), "82",
                     P(Id::kSendingCallWaitingSuppression, 42), "83", P(Id::kSendingGroupCall, 55),
                     "84", P(Id::kSendingClipClir, 68), "87", P(Id::kStoringPermanently, 81),
                     "89[1]", P(kProgressClose, 100)}));
  const sim::SimConfig config = device_.PermanentConfig();  // stored permanently
  EXPECT_TRUE(std::equal(config.msns.begin(), config.msns.end(), out.Msns.Bytes().begin()));
  EXPECT_EQ(config.externalLines, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));
  EXPECT_EQ(config.callWaitingSuppression, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(config.groupCall, (std::array<std::uint8_t, 4>{0, 1, 1, 0}));
  // The inversion applied when loading is undone here: CLIP {1, 1, 0, 0} goes out as {0, 0, 1, 1},
  // CLIR {0, 1, 0, 0} as {1, 0, 1, 1} and COLP {0, 0, 1, 0} as {1, 1, 0, 1}. COLR keeps its 3.
  EXPECT_EQ(config.clipClir,
            (std::array<std::uint8_t, 16>{0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 3}));
  // A complete transmit makes the group known just as a complete load does, since the device now
  // holds what was sent.
  EXPECT_TRUE(known_.Has(ConfigGroup::kExtensions));
}

TEST_F(ConfigTransferTest, ARefusedWriteAndAFailingStoreDoNotStopTheSequence) {
  // One failure sits early in the sequence and one at its end, so the test sees both that later
  // writes still go out and that the store is tried after a refused write.
  device_.SetFailure(0x82, SimFailure::kReplyStatus, 4);
  device_.SetFailure(0x89, SimFailure::kReplyStatus, 2);
  msnPage_.toWrite.RingCircuit = {0, 0, 0, 1};
  EXPECT_FALSE(transfer_.TransmitExtensions(msnPage_));
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kSendingMsns, 14), "81", P(Id::kSendingExternalLines, 28), "82",
                     P(Id::kSendingCallWaitingSuppression, 42), "83", P(Id::kSendingGroupCall, 55),
                     "84", P(Id::kSendingClipClir, 68), "87", P(Id::kStoringPermanently, 81),
                     "89[1]", P(kProgressClose, 100)}));
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kTransmissionProblem, MessageId::kInternalError}));
  // Group call is written after the refused 82, so it reaches the working configuration. The
  // permanent one still differs because the store was refused.
  EXPECT_EQ(device_.Config().groupCall, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_NE(device_.PermanentConfig().groupCall, device_.Config().groupCall);
}

TEST_F(ConfigTransferTest, FactoryExtensionsReloadsOnlyWhenTheDeviceTookTheCommand) {
  GiveTheDeviceAnExtensionConfiguration();
  EXPECT_TRUE(transfer_.FactoryExtensions(msnPage_));
  // The factory command comes first and the normal load follows it, so the page shows what the
  // device holds after the reset instead of assumed defaults.
  EXPECT_EQ(Timeline(),
            Joined({{P(Id::kLoadingFactorySettings, 10), "89[2]"}, LoadExtensionsTimeline()}));
  EXPECT_EQ(msnPage_.shown.at(0).Msns, CMsnTable(4));
  EXPECT_EQ(device_.Config(), sim::SimConfig::Factory());

  ClearTimeline();
  // Without an answer the command is sent three times. The reload is then skipped, but the
  // progress display must still be closed.
  device_.SetFailure(0x89, SimFailure::kSilent);
  EXPECT_FALSE(transfer_.FactoryExtensions(msnPage_));
  EXPECT_EQ(Timeline(), (Strings{P(Id::kLoadingFactorySettings, 10), "89[2]", "89[2]", "89[2]",
                                 P(kProgressClose, 100)}));
  EXPECT_EQ(msnPage_.shown.size(), 1u);  // nothing reloaded
}

TEST_F(ConfigTransferTest, SecondBChannelDiversions) {
  sim::SimConfig config = device_.Config();
  // Each extension takes 21 bytes: one for the mode, then 20 for the number. Extension 0 thus has
  // its mode at offset 0 and its number from offset 1.
  config.diversions[0] = 2;
  std::memcpy(&config.diversions[1], "0891", 4);
  device_.SetConfig(config);
  EXPECT_TRUE(transfer_.LoadDiversions(diversionPage_));
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kLoadingSecondBChannelDiversion, 60), "06", P(kProgressClose, 100)}));
  // The untouched extensions read 255, the stored form of a diversion that is off.
  EXPECT_EQ(diversionPage_.shown.at(0).DivertType, (ExtensionValues{2, 255, 255, 255}));
  EXPECT_EQ(diversionPage_.shown.at(0).DivertNumber[0], "0891");

  ClearTimeline();
  // Extensions 1 and 3 are set and the others are off, so an entry written to the wrong place
  // would show.
  diversionPage_.toWrite.DivertType = {255, 3, 255, 1};
  diversionPage_.toWrite.DivertNumber = {"", "0301", "", std::string(20, '6')};
  EXPECT_TRUE(transfer_.TransmitDiversions(diversionPage_));
  EXPECT_EQ(Timeline(), (Strings{P(Id::kSendingSecondBChannelDiversion, 30), "86",
                                 P(Id::kStoringPermanently, 70), "89[1]", P(kProgressClose, 100)}));
  EXPECT_EQ(device_.PermanentConfig().DiversionMode(1), 3);
  // 20 characters fill the field without a terminator, up to the end of the table.
  const sim::SimConfig written = device_.Config();
  // Extension 3 starts at 3 * 21 = 63 and its number at 64. The 20 digits end at 84, exactly the
  // size of four entries.
  EXPECT_EQ(std::string(written.diversions.begin() + 3 * 21 + 1, written.diversions.end()),
            std::string(20, '6'));

  ClearTimeline();
  EXPECT_TRUE(transfer_.FactoryDiversions(diversionPage_));
  // The reload runs under the same progress display: there is one close, after the read, and none
  // after 89[2].
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kLoadingFactorySettings, 30), "89[2]",
                     P(Id::kLoadingSecondBChannelDiversion, 60), "06", P(kProgressClose, 100)}));
  EXPECT_EQ(diversionPage_.shown.back().DivertType, (ExtensionValues{255, 255, 255, 255}));

  // A failed read shows nothing and says so.
  ClearTimeline();
  device_.SetFailure(0x06, SimFailure::kReplyStatus, 2);
  EXPECT_FALSE(transfer_.LoadDiversions(diversionPage_));
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kLoadingSecondBChannelDiversion, 60), "06", P(kProgressClose, 100)}));
  // Still the two from the first load and the factory reload; the failed read must not put
  // defaults on the page.
  EXPECT_EQ(diversionPage_.shown.size(), 2u);
}

TEST_F(ConfigTransferTest, LoadExchangeClearsThePageAndTheReportsFollowOnTheIndicationThread) {
  // Kinds 1 and 2 for the same MSN arrive as two reports but share a row: on busy gives type 2,
  // and no reply then raises it to 4. The first destination, 0301, stays. The third report opens a
  // second row with type 1.
  device_.ProgramExchangeDiversion(1, "123", "0301");
  device_.ProgramExchangeDiversion(2, "123", "0302");
  device_.ProgramExchangeDiversion(0, "456", "0303");
  // A row left from before; it would stay in row 0 and push the reports down if the load did not
  // clear the page.
  exchangePage_.rows.rows[0] = {"stale", "1", 1};
  EXPECT_TRUE(transfer_.LoadExchangeDiversions(exchangePage_));
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kLoadingExchangeDiversions, 100), "08", P(kProgressClose, 100)}));
  EXPECT_EQ(exchangePage_.clears, 1);
  // The load returns once the interrogation is done, and the reports follow on another thread. The
  // rows can be compared only after all three have arrived.
  ASSERT_TRUE(WaitUntil([&] { return exchangePage_.Reports() == 3; }));
  ExchangeDiversionRows rows = exchangePage_.Rows();
  EXPECT_EQ(rows.rows[0], (ExchangeDiversionRows::Row{"123", "0301", 4}));
  EXPECT_EQ(rows.rows[1], (ExchangeDiversionRows::Row{"456", "0303", 1}));
  for (std::thread::id thread : exchangePage_.threads)
    EXPECT_NE(thread, std::this_thread::get_id());

  int entries = 0;
  // The known configuration merges the same reports for itself, so three reports give two entries
  // here as well.
  CSettings known = known_.Values(&entries);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(known.ExtServedNumber[0], "123");
  EXPECT_EQ(known.ExtDivertType[0], 4u);
}

TEST_F(ConfigTransferTest, TransmitExchangeProgramsEachEntryThenLoads) {
  ExchangeDiversionRows& rows = exchangePage_.toWrite;
  // Type 1 needs a destination for kind 0 and cancels kinds 1 and 2. Type 4 is the reverse: kind 0
  // is cancelled, and kinds 1 and 2 both get the destination. Row 1 stays empty to show that gaps
  // are skipped.
  rows.rows[0] = {"111", "0301", 1};
  rows.rows[2] = {"222", "0302", 4};
  rows.rows[3] = {"333", "0303", ExchangeDiversionRows::kNoType};  // none chosen: nothing sent
  EXPECT_TRUE(transfer_.TransmitExchangeDiversions(exchangePage_));
  const Strings timeline = Timeline();
  // The first step at 10 opens the display and the second belongs to the first entry; the others
  // follow at 40 and 70. The entry without a type gets its step but no command.
  EXPECT_EQ(timeline,
            (Strings{P(Id::kSendingExchangeDiversions, 10), P(Id::kSendingExchangeDiversions, 10),
                     "88 0 111>0301", "88 1 111>", "88 2 111>",
                     P(Id::kSendingExchangeDiversions, 40), "88 0 222>", "88 1 222>0302",
                     "88 2 222>0302", P(Id::kSendingExchangeDiversions, 70), P(kProgressClose, 100),
                     P(Id::kLoadingExchangeDiversions, 100), "08", P(kProgressClose, 100)}));
  // Indexes count the timeline from 0 with the progress calls included: 2 and 3 are the first two
  // commands of entry 111, 6 and 7 those of entry 222.
  auto gap = [&](std::size_t a, std::size_t b) {
    return std::chrono::duration_cast<Clock::Duration>(TimeOf(b) - TimeOf(a));
  };
  EXPECT_GE(gap(2, 3), 3000ms);  // the first entry's pause
  EXPECT_LT(gap(2, 3), 4900ms);
  EXPECT_LT(gap(6, 7), 1900ms);  // a later entry's: 100 ms
  std::vector<sim::ExchangeDiversions::Entry> active = device_.ExchangeDiversionEntries();
  // One active diversion for 111 and two for 222, on busy and on no reply.
  EXPECT_EQ(active.size(), 3u);
  ASSERT_TRUE(WaitUntil([&] { return exchangePage_.Reports() == 3; }));
  // Edited in row 2 but reported back in row 1, because reports take the first free row.
  EXPECT_EQ(exchangePage_.Rows().rows[1], (ExchangeDiversionRows::Row{"222", "0302", 4}));

  // Nothing to send: nothing is sent, and that is success.
  ClearTimeline();
  exchangePage_.toWrite.Clear();
  EXPECT_TRUE(transfer_.TransmitExchangeDiversions(exchangePage_));
  // There is no 08 either: with nothing sent, the load is left out too.
  EXPECT_EQ(Timeline(), (Strings{P(Id::kSendingExchangeDiversions, 10), P(kProgressClose, 100)}));
}

TEST_F(ConfigTransferTest, AFailingExchangeStepLowersTheResultButTheLoadStillRuns) {
  exchangePage_.toWrite.rows[0] = {"111", "0301", 1};
  // Each of the entry's three commands is refused, so the message appears three times. The load
  // must still run to show what the exchange really holds.
  device_.SetFailure(0x88, SimFailure::kReplyStatus, 1);
  EXPECT_FALSE(transfer_.TransmitExchangeDiversions(exchangePage_));
  EXPECT_EQ(Timeline().back(), P(kProgressClose, 100));
  EXPECT_EQ(Timeline()[Timeline().size() - 2], "08");
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kNoConnectionPossible, MessageId::kNoConnectionPossible,
                         MessageId::kNoConnectionPossible}));
}

TEST_F(ConfigTransferTest, FactoryExchangeCancelsEveryDiversion) {
  // An empty served number stands for all MSNs. Cancelling the three kinds with an empty number
  // must remove this diversion and the one for 123 alike.
  device_.ProgramExchangeDiversion(0, "", "0301");
  device_.ProgramExchangeDiversion(1, "123", "0302");
  EXPECT_TRUE(transfer_.FactoryExchangeDiversions(exchangePage_));
  EXPECT_EQ(Timeline(),
            (Strings{P(Id::kLoadingFactorySettings, 80), "88 0 >", "88 1 >", "88 2 >",
                     P(Id::kLoadingFactorySettings, 100), P(kProgressClose, 100),
                     P(Id::kLoadingExchangeDiversions, 100), "08", P(kProgressClose, 100)}));
  EXPECT_TRUE(device_.ExchangeDiversionEntries().empty());
  EXPECT_EQ(exchangePage_.clears, 1);
}

TEST_F(ConfigTransferTest, FactorySettingsAsksFirstAndNoSendsNothing) {
  // The answer has to be queued before the call, which asks and goes on within it. Declining
  // counts as false, although nothing failed.
  ui_.QueueAnswers({MessageResult::kNo});
  EXPECT_FALSE(transfer_.FactorySettings(msnPage_, diversionPage_, exchangePage_));
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kLoadFactorySettings}));
  EXPECT_EQ(ui_.Messages()[0].buttons, ButtonSet::kYesNo);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kQuestion);
  EXPECT_TRUE(Timeline().empty());

  // Moves the device and the exchange away from the factory state, so the checks after the reset
  // cannot pass by themselves.
  GiveTheDeviceAnExtensionConfiguration();
  device_.ProgramExchangeDiversion(0, "", "0301");
  ClearTimeline();
  ui_.QueueAnswers({MessageResult::kYes});
  EXPECT_TRUE(transfer_.FactorySettings(msnPage_, diversionPage_, exchangePage_));
  // The groups run one after the other, each with its own progress display. The exchange's
  // diversions are not part of the device configuration, so they take their own cancel commands
  // instead of 89[2].
  EXPECT_EQ(Timeline(),
            Joined({{P(Id::kLoadingFactorySettings, 10), "89[2]"},
                    LoadExtensionsTimeline(),
                    {P(Id::kLoadingFactorySettings, 30), "89[2]",
                     P(Id::kLoadingSecondBChannelDiversion, 60), "06", P(kProgressClose, 100)},
                    {P(Id::kLoadingFactorySettings, 80), "88 0 >", "88 1 >", "88 2 >",
                     P(Id::kLoadingFactorySettings, 100), P(kProgressClose, 100),
                     P(Id::kLoadingExchangeDiversions, 100), "08", P(kProgressClose, 100)}}));
  EXPECT_EQ(device_.Config(), sim::SimConfig::Factory());
  EXPECT_TRUE(device_.ExchangeDiversionEntries().empty());
  EXPECT_EQ(msnPage_.shown.size(), 1u);  // each page reloaded its group
  EXPECT_EQ(diversionPage_.shown.size(), 1u);
  EXPECT_EQ(exchangePage_.clears, 1);
}

TEST_F(ConfigTransferTest, TheConfigurationLastSeenIsKeptBeforeItIsOverwritten) {
  identity_.Controller = "KBQ-V2";
  identity_.Version = "01.03.36";
  GiveTheDeviceAnExtensionConfiguration();
  msnPage_.toWrite.Msns.SetMsn(0, 0, "999");
  EXPECT_TRUE(transfer_.TransmitExtensions(msnPage_));
  EXPECT_TRUE(snapshots_.List().empty());  // nothing seen yet: nothing to keep

  // Loading a second group makes the snapshot cover both, although the transmits below overwrite
  // just the extensions.
  ASSERT_TRUE(transfer_.LoadExtensions(msnPage_));
  ASSERT_TRUE(transfer_.LoadDiversions(diversionPage_));
  ASSERT_TRUE(transfer_.TransmitExtensions(msnPage_));
  ASSERT_TRUE(transfer_.TransmitExtensions(msnPage_));  // the same again: no second snapshot
  std::vector<SnapshotStore::Entry> kept = snapshots_.List();
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(kept[0].snapshot) << kept[0].error;
  const ConfigSnapshot& before = *kept[0].snapshot;
  EXPECT_EQ(before.reason, "transmit");
  EXPECT_EQ(before.deviceType, "KBQ-V2");
  EXPECT_TRUE(before.hasExtensions);
  // A snapshot holds every group known at that time. The exchange was not loaded, so it is marked
  // as absent.
  EXPECT_TRUE(before.hasSecondBChannel);
  EXPECT_FALSE(before.hasExchange);
  EXPECT_EQ(before.config.Msns.GetMsn(0, 0), "999");  // what the first transmit sent
  // The 55 set on the device at the start is gone: the first transmit replaced the whole MSN
  // block.
  EXPECT_EQ(before.config.Msns.GetMsn(0, 1), "");

  // The state before this transmit is the one kept already ...
  msnPage_.toWrite.Msns.SetMsn(0, 0, "888");
  ASSERT_TRUE(transfer_.TransmitExtensions(msnPage_));
  EXPECT_EQ(snapshots_.List().size(), 1u);
  // ... the state before the next one is new.
  msnPage_.toWrite.Msns.SetMsn(0, 0, "777");
  ASSERT_TRUE(transfer_.TransmitExtensions(msnPage_));
  kept = snapshots_.List();
  ASSERT_EQ(kept.size(), 2u);
  // The list has the newest snapshot first.
  EXPECT_EQ(kept[0].snapshot->config.Msns.GetMsn(0, 0), "888");
}

TEST_F(ConfigTransferTest, ASnapshotThatCannotBeKeptIsNotedAndTheTransmitGoesOn) {
  test::WriteFile(folder_ / "snapshots", "a file where the folder should be");
  // The load is needed: without a known configuration no snapshot would be tried, and the blocked
  // folder would go unnoticed.
  ASSERT_TRUE(transfer_.LoadDiversions(diversionPage_));
  ClearTimeline();
  EXPECT_TRUE(transfer_.TransmitDiversions(diversionPage_));
  EXPECT_EQ(Timeline(), (Strings{P(Id::kSendingSecondBChannelDiversion, 30), "86",
                                 P(Id::kStoringPermanently, 70), "89[1]", P(kProgressClose, 100)}));
  // The failure appears as a status line, so the user does not have to answer a message before the
  // transmit goes on.
  ASSERT_EQ(ui_.StatusLines().size(), 1u);
  EXPECT_NE(ui_.StatusLines()[0].text.find("No se pudo guardar la copia"), std::string::npos);
}

// The exchange's reports come late here (5 s after the interrogation).
class LateReportsTest : public ConfigTransferTest {
 protected:
  // Static because it is called for the base class's argument, before this object is built.
  static sim::SimOptions Options() {
    sim::SimOptions options;
    options.diversionReportPause = Clock::Duration(5000);
    return options;
  }
  LateReportsTest() : ConfigTransferTest(Options()) {}
};

TEST_F(LateReportsTest, APageThatWentAndATransferThatWentGetNoReports) {
  device_.ProgramExchangeDiversion(0, "123", "0301");
  ASSERT_TRUE(transfer_.LoadExchangeDiversions(exchangePage_));
  // Called in the gap between the load's return and the late report, so the report finds the page
  // already released.
  transfer_.Release(exchangePage_);
  // The device is idle once it has the acknowledgement, which the link sends
  // before it posts the report: wait for the report itself.
  EXPECT_TRUE(WaitUntil([&] { return known_.ReportsMerged() == 1u; }))
      << "the known configuration still takes them";
  // Lets the thread finish its work first; checking for zero reports too early would pass even if
  // one were still on its way.
  ASSERT_TRUE(link_.IndicationThread().WaitIdle(kGenerous));
  EXPECT_EQ(exchangePage_.Reports(), 0u);

  // Declared outside the block so that it outlives the transfer and can show a report that arrives
  // after the transfer is gone.
  test::RecordingExchangePage page;
  {
    KnownConfiguration known;
    ConfigTransfer shortLived(link_, known, {}, services_);
    ASSERT_TRUE(shortLived.LoadExchangeDiversions(page));
  }
  // The device goes first because it can still hand work to the thread. In the other order the
  // thread could be idle before the report reached it.
  ASSERT_TRUE(device_.WaitIdle(kGenerous));
  ASSERT_TRUE(link_.IndicationThread().WaitIdle(kGenerous));
  EXPECT_EQ(page.Reports(), 0u);
}

}  // namespace
}  // namespace lumo
