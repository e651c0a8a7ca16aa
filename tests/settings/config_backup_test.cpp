// The whole configuration read into a snapshot and written back from one,
// against the simulated telephone system.
#include "settings/config_backup.h"

#include <gtest/gtest.h>

#include "tests/settings/transfer_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using sim::SimFailure;

// Works on the simulated device_ and the link_ to it from TransferFixture. Most tests take a
// snapshot first, then change or disturb the device and watch what Restore does.
class ConfigBackupTest : public test::TransferFixture {
 protected:
  static constexpr ConfigBackup::Timing kTiming{Clock::Duration(1500), Clock::Duration(60000)};

  // Every table of the three groups away from the factory settings.
  void Configure(const std::string& msn, const std::string& destination) {
    // Changes a copy of the current configuration, so values not named here, such as the speed
    // dials, stay as they were.
    sim::SimConfig config = device_.Config();
    config.SetMsn(0, 0, msn + "#");
    config.SetMsn(1, 2, msn + "9");
    config.externalLines = {0, 1, 1, 0};
    config.callWaitingSuppression = {1, 0, 0, 1};
    config.groupCall = {1, 1, 0, 0};
    config.clipClir = {1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 2, 0, 0, 0};
    // Entry 21 reads back as the diversion type of the extension with index 1, and the digits from
    // entry 22 on as its number.
    config.diversions[21] = 3;
    for (std::size_t i = 0; i < destination.size(); ++i) config.diversions[22 + i] = destination[i];
    device_.SetConfig(config);
    // Goes through the three kinds with an empty destination before kinds 1 and 2 get theirs. They
    // share one MSN and destination, so a snapshot holds them as a single entry.
    for (int kind = 0; kind < 3; ++kind) device_.ProgramExchangeDiversion(kind, msn, "");
    device_.ProgramExchangeDiversion(1, msn, destination);
    // One destination per MSN, as the exchange page holds it.
    device_.ProgramExchangeDiversion(2, msn, destination);
  }

  // Declared before keep_, whose path is built from it.
  test::TempFolder folder_;
  SnapshotStore keep_{folder_ / "kept"};
};

TEST_F(ConfigBackupTest, ReadAllTakesTheThreeGroupsAndTheDevice) {
  Configure("5551", "0301");
  ConfigSnapshot snapshot;
  // Reading replaces nothing, so no store is needed to keep a way back.
  ASSERT_TRUE(ConfigBackup(link_, nullptr, kTiming, services_).ReadAll(snapshot));
  EXPECT_EQ(snapshot.reason, "backup");
  EXPECT_EQ(snapshot.deviceType, "KBQ-V2");
  EXPECT_EQ(snapshot.firmwareVersion, "01.03.36");
  EXPECT_EQ(snapshot.firmwareDate, "15.03.01 10:30");
  ASSERT_TRUE(snapshot.hasExtensions && snapshot.hasSecondBChannel && snapshot.hasExchange);
  EXPECT_EQ(snapshot.config.Msns.GetMsn(0, 0), "5551#");
  EXPECT_EQ(snapshot.config.CLIR, (ExtensionValues{1, 0, 0, 0}));
  EXPECT_EQ(snapshot.config.DivertType[1], 3u);
  EXPECT_EQ(snapshot.config.DivertNumber[1], "0301");
  // Stops the test if the count is wrong, since the checks below look at entry 0.
  ASSERT_EQ(snapshot.exchangeEntries, 1);
  EXPECT_EQ(snapshot.config.ExtServedNumber[0], "5551");
  EXPECT_EQ(snapshot.config.ExtDivertNumber[0], "0301");
  EXPECT_EQ(snapshot.config.ExtDivertType[0], 4u);  // on busy and on no reply
}

TEST_F(ConfigBackupTest, RestoreBringsBackEveryGroupAndKeepsWhatItReplaces) {
  Configure("5551", "0301");
  // Taken before the second Configure, as the state the device must return to.
  const sim::SimConfig original = device_.Config();
  const auto originalExchange = device_.ExchangeDiversionEntries();
  ConfigSnapshot snapshot;
  ASSERT_TRUE(ConfigBackup(link_, nullptr, kTiming, services_).ReadAll(snapshot));

  Configure("7772", "0999");
  // One more entry, without an MSN, that the snapshot does not have; the restore has to remove it.
  device_.ProgramExchangeDiversion(0, "", "0888");
  ConfigSnapshot replaced;
  std::string kept;
  // Restore hands out the configuration it found on the device and the path of the file where it
  // kept it.
  ASSERT_TRUE(ConfigBackup(link_, &keep_, kTiming, services_).Restore(snapshot, &replaced, &kept));
  sim::SimConfig restored = device_.Config();
  // Takes the speed dials out of the comparison, so that the rest can be compared as a whole.
  restored.speedDials = original.speedDials;  // not part of the configuration groups
  EXPECT_EQ(restored, original);
  // The MSNs must also reach the permanent configuration, not just the current one.
  EXPECT_EQ(device_.PermanentConfig().msns, original.msns);
  EXPECT_EQ(device_.ExchangeDiversionEntries(), originalExchange);

  std::vector<SnapshotStore::Entry> entries = keep_.List();
  ASSERT_EQ(entries.size(), 1u);  // one way back for the whole restore
  EXPECT_EQ(entries[0].path, kept);
  ASSERT_TRUE(entries[0].snapshot);
  EXPECT_EQ(entries[0].snapshot->reason, "restore");
  // The kept file holds the state just before the restore, hence 7772 and not 5551.
  EXPECT_EQ(entries[0].snapshot->config.Msns.GetMsn(0, 0), "7772#");
  EXPECT_TRUE(entries[0].snapshot->SameContent(replaced));
}

TEST_F(ConfigBackupTest, AnUnchangedExchangeGroupIsNotProgrammedAgain) {
  Configure("5551", "0301");
  ConfigSnapshot snapshot;
  ASSERT_TRUE(ConfigBackup(link_, nullptr, kTiming, services_).ReadAll(snapshot));
  // Forgets the traffic of ReadAll, so that the loop below sees what Restore sent.
  ClearTimeline();
  ASSERT_TRUE(ConfigBackup(link_, &keep_, kTiming, services_).Restore(snapshot));
  // The other groups may be written; entries that begin with 88 are the ones that must not appear.
  for (const std::string& entry : Timeline()) EXPECT_NE(entry.substr(0, 2), "88") << entry;
}

TEST_F(ConfigBackupTest, NothingIsSentWhenTheCurrentConfigurationCannotBeRead) {
  Configure("5551", "0301");
  ConfigSnapshot snapshot;
  ASSERT_TRUE(ConfigBackup(link_, nullptr, kTiming, services_).ReadAll(snapshot));
  // Set after the snapshot was read, so that it is Restore's own reading of the device that fails.
  device_.SetFailure(0x03, SimFailure::kReplyStatus, 2);
  ClearTimeline();
  EXPECT_FALSE(ConfigBackup(link_, &keep_, kTiming, services_).Restore(snapshot));
  // Wider than the 88 check above: no entry of the whole 8 range may appear, so the device is left
  // untouched.
  for (const std::string& entry : Timeline()) EXPECT_NE(entry[0], '8') << entry;
  // A configuration that could not be read in full must not be kept as a way back.
  EXPECT_TRUE(keep_.List().empty());

  // Nor when the way back cannot be kept.
  device_.ClearFailures();
  // Possible because nothing has been kept yet and the store has not made its folder. The device
  // can be read again by now, so the store is what stops the restore.
  test::WriteFile(folder_ / "kept", "a file where the folder should be");
  ClearTimeline();
  EXPECT_FALSE(ConfigBackup(link_, &keep_, kTiming, services_).Restore(snapshot));
  for (const std::string& entry : Timeline()) EXPECT_NE(entry[0], '8') << entry;
}

}  // namespace
}  // namespace lumo
