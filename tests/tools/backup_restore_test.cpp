// lumo-cli backup and restore against the simulated telephone system on a
// pseudo-terminal linked as COM3; the tool runs as a child process with the
// real clock and without a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "settings/snapshot_store.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/cli_run.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_link.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::CliRun;

class BackupRestoreTest : public ::testing::Test {
 protected:
  // The simulator's slave path exists only once simulator_ is built, so COM3 is linked in the
  // body. links_ itself takes COM9 for its own pseudo-terminal, which leaves 3 free for the
  // simulator.
  BackupRestoreTest() : simulator_(device_) { links_.LinkAlso(3, simulator_.SlavePath()); }

  CliRun Run(const std::string& arguments) {
    return test::RunCommand(std::string(LUMO_CLI_PATH) + " --port 3 " + arguments);
  }

  // Changes a copy of the current configuration, so fields not named here keep their values. Two
  // calls with different arguments differ in the MSN only.
  void Configure(const std::string& msn) {
    sim::SimConfig config = device_.Config();
    config.SetMsn(1, 0, msn);
    config.groupCall = {0, 1, 0, 1};
    config.diversions[0] = 1;
    // A character, 53 in ASCII, whereas the entry before it holds the plain number 1.
    config.diversions[1] = '5';
    device_.SetConfig(config);
  }

  // The order of these members matters: snapshots_ needs the path of folder_, and simulator_ needs
  // device_. Destruction runs backwards, so the simulator goes before its device and the variable
  // is restored before the folder is removed.
  test::TempFolder folder_;
  test::ScopedEnv snapshots_{"LUMO_SNAPSHOT_DIR", (folder_ / "kept").c_str()};
  test::PtyLink links_{9};
  sim::SimDevice device_;
  sim::PtySimulator simulator_;
};

TEST_F(BackupRestoreTest, BackupThenRestoreBringsTheConfigurationBack) {
  Configure("0301234");
  // A copy, so the later Configure("999") does not alter what the restored device is compared
  // with.
  const sim::SimConfig original = device_.Config();
  const std::string file = folder_ / "lumo.json";
  CliRun backup = Run("backup " + file + " --report-wait 500");
  ASSERT_EQ(backup.exitCode, 0) << backup.output;
  EXPECT_NE(backup.output.find("backup: " + file +
                               ": extension configuration, "
                               "second-B-channel diversions, 0 exchange diversions"),
            std::string::npos)
      << backup.output;
  std::string error;
  std::optional<ConfigSnapshot> snapshot = SnapshotStore::Load(file, &error);
  ASSERT_TRUE(snapshot) << error;
  EXPECT_EQ(snapshot->config.Msns.GetMsn(1, 0), "0301234");
  EXPECT_EQ(snapshot->deviceType, "KBQ-V2");

  // Without this change the comparisons after the restore would hold even if it sent nothing.
  Configure("999");
  // The child has no terminal to ask on, so --yes gives the confirmation.
  CliRun restore = Run("restore " + file + " --yes --report-wait 500");
  ASSERT_EQ(restore.exitCode, 0) << restore.output;
  EXPECT_NE(restore.output.find("restore: done"), std::string::npos) << restore.output;
  EXPECT_EQ(device_.Config().msns, original.msns);
  EXPECT_EQ(device_.PermanentConfig().groupCall, original.groupCall);

  // What the restore replaced is kept among the snapshots.
  std::vector<SnapshotStore::Entry> kept = SnapshotStore(folder_ / "kept").List();
  // Exactly one: the backup to a named file leaves nothing in this folder, and the restore adds a
  // single entry.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(restore.output.find("kept in " + kept[0].path), std::string::npos) << restore.output;
  ASSERT_TRUE(kept[0].snapshot);
  // The number the restore overwrote, not the 0301234 it brought back.
  EXPECT_EQ(kept[0].snapshot->config.Msns.GetMsn(1, 0), "999");
}

TEST_F(BackupRestoreTest, RestoreWithoutATerminalOrWithABadFileSendsNothing) {
  Configure("0301234");
  const std::string file = folder_ / "lumo.json";
  ASSERT_EQ(Run("backup " + file + " --report-wait 500").exitCode, 0);
  // Cleared after the backup, so that only what the two failing restores send is counted.
  device_.ResetCounters();

  CliRun refused = Run("restore " + file);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("not confirmed, nothing sent"), std::string::npos)
      << refused.output;

  // Valid JSON with the known format name, so the refusal comes from the version number.
  test::WriteFile(folder_ / "bad.json", "{\"format\": \"lumo-config-snapshot\", \"version\": 7}");
  // With --yes given, a missing confirmation cannot be the cause of the failure.
  CliRun bad = Run("restore " + (folder_ / "bad.json") + " --yes");
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_NE(bad.output.find("format version 7 is not known"), std::string::npos) << bad.output;
  // Goes through the codes 0 to 255 after both restores, so a single send by either one shows up
  // under its code.
  for (int code = 0; code < 256; ++code) EXPECT_EQ(device_.SendsReceived(code), 0) << code;

  // Wrong usage ends with 2, unlike the 1 of a restore that was refused.
  EXPECT_EQ(Run("backup").exitCode, 2);
  EXPECT_EQ(Run("restore a.json --frobnicate").exitCode, 2);
}

}  // namespace
}  // namespace lumo
