// lumo-cli update against the simulated telephone system on a pseudo-terminal
// linked as COM3, with an update file made by srec_cat; the tool runs as a
// child process with the real clock and without a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_link.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/update/update_fixtures.h"

namespace lumo {
namespace {

struct CliRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

class UpdateCommandTest : public ::testing::Test {
 protected:
  UpdateCommandTest() : simulator_(device_) { links_.LinkAlso(3, simulator_.SlavePath()); }

  // Runs the tool to its end on COM3 and drains the pipe before pclose. The exit code stays -1 if
  // the pipe cannot be opened or the tool does not exit normally.
  CliRun Run(const std::string& arguments) {
    std::string command =
        std::string(LUMO_CLI_PATH) + " --port 3 " + arguments + " 2>&1 </dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      run.output.append(buffer, n);
    }
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // The folder comes first because the three variables below take their paths from it. They are
  // set before a test body runs, so the child started by popen inherits them and its files stay in
  // the temporary folder.
  test::TempFolder folder_;
  test::ScopedEnv snapshots_{"LUMO_SNAPSHOT_DIR", (folder_ / "kept").c_str()};
  test::ScopedEnv log_{"LUMO_UPDATE_LOG", (folder_ / "update.log").c_str()};
  test::ScopedEnv registry_{"LUMO_REGISTRY", (folder_ / "registry.reg").c_str()};
  test::PtyLink links_{9};
  sim::SimDevice device_;
  sim::PtySimulator simulator_;
};

TEST_F(UpdateCommandTest, UpdatesWithYesAndRefusesWithoutATerminal) {
  const std::string file = test::MakeUpdateFile(folder_.Path(), "Lumo.dat", "KBQ-V2", "010400",
                                                {test::FirmwareImage(900, "01.04.00", 1)});
  ASSERT_FALSE(file.empty()) << "srec_cat (Debian package srecord) is needed";

  // Without --yes the tool needs a confirmation, and /dev/null cannot give one.
  CliRun refused = Run("update " + file);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("not confirmed, nothing sent"), std::string::npos)
      << refused.output;
  // Goes through the 256 one-byte codes to show that the refused run sent the device nothing at
  // all, not even a query.
  for (int code = 0; code < 256; ++code) EXPECT_EQ(device_.SendsReceived(code), 0) << code;
  // A missing file name and an unknown option are errors of the command line and give 2, unlike
  // the refusal above, which gives 1.
  EXPECT_EQ(Run("update").exitCode, 2);
  EXPECT_EQ(Run("update " + file + " --now").exitCode, 2);

  CliRun done = Run("update " + file + " --yes");
  ASSERT_EQ(done.exitCode, 0) << done.output;
  EXPECT_NE(done.output.find("update: 01.03.36 -> 01.04.00"), std::string::npos) << done.output;
  // The simulated device lives in the test process, so this checks what arrived over the terminal
  // and not just what the tool printed.
  EXPECT_EQ(device_.FirmwareVersion(), "01.04.00");
  const std::string log = test::ReadFile(folder_ / "update.log");
  // The tabs at both ends make the match cover whole fields: file, type, version in the file,
  // version before and version after. The file's version keeps its trailing period, while the
  // device's versions have none.
  EXPECT_NE(log.find("\t" + file + "\tKBQ-V2\t01.04.00.\t01.03.36\t01.04.00\t"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace lumo
