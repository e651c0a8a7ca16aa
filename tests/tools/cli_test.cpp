// lumo-cli against the simulated telephone system on a pseudo-terminal linked
// as COM3. The tool runs as a child process with the real clock.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;

// An exitCode of -1 means that the pipe could not be opened or that the command did not exit
// normally, so it differs from the exit codes 0, 1 and 2 the tests expect.
struct CliRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// The constructor starts the command and returns at once, so a test can act on the simulated
// device while the tool is still running. Finish then waits for its end.
class CliProcess {
 public:
  explicit CliProcess(const std::string& arguments) {
    // Standard error joins the pipe, so messages and results land in one string. Standard input is
    // /dev/null, so a prompt would read end of file instead of waiting for a key.
    std::string command = std::string(LUMO_CLI_PATH) + " " + arguments + " 2>&1 </dev/null";
    pipe_ = popen(command.c_str(), "r");
  }
  // Reads up to end of file before pclose. Closing the pipe earlier could end a tool that is still
  // writing. A second call finds a null pipe and returns the default result.
  CliRun Finish() {
    CliRun run;
    if (pipe_ == nullptr) return run;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe_)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe_);
    pipe_ = nullptr;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  // Reaps the child when a failed ASSERT leaves the test before Finish, as can happen in the
  // monitor test.
  ~CliProcess() {
    if (pipe_) Finish();
  }

 private:
  FILE* pipe_ = nullptr;
};

CliRun RunCli(const std::string& arguments) {
  return CliProcess(arguments).Finish();
}

class CliTest : public ::testing::Test {
 protected:
  // The members are constructed in declaration order before this body runs: the simulator needs
  // the device, and the link needs the simulator's terminal path.
  CliTest() : simulator_(device_) { links_.LinkAlso(3, simulator_.SlavePath()); }

  test::PtyLink links_{9};
  sim::SimDevice device_;
  sim::PtySimulator simulator_;
};

TEST_F(CliTest, IdentifyFindsTheDeviceOnCom3WhileCom1IsConfigured) {
  // Port 1 is configured but the simulator is linked as COM3, so success requires the tool to look
  // beyond the configured port.
  CliRun run = RunCli("--port 1 identify");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("port: COM3"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("version: 01.03.36"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("date: 15.03.01 10:30"), std::string::npos) << run.output;
}

TEST_F(CliTest, ReadsTheConfigurationDialsAndHangsUp) {
  CliRun config = RunCli("--port 3 read-config");
  EXPECT_EQ(config.exitCode, 0) << config.output;
  EXPECT_NE(config.output.find("external-lines: 1 1 1 1"), std::string::npos) << config.output;
  EXPECT_NE(config.output.find("clip-clir 1: 1 1 1 1"), std::string::npos) << config.output;

  // Dialling and hanging up are separate processes. What connects them is the simulated device,
  // which lives in the test and keeps its state between the runs.
  CliRun dial = RunCli("--port 3 dial 1 55");
  EXPECT_EQ(dial.exitCode, 0) << dial.output;
  EXPECT_NE(dial.output.find("[1] Número de llamada 55 marcado."), std::string::npos)
      << dial.output;
  CliRun hangUp = RunCli("--port 3 hangup 1");
  EXPECT_EQ(hangUp.exitCode, 0) << hangUp.output;
}

TEST_F(CliTest, SelfTestSpeedDialsAndCounters) {
  CliRun selfTest = RunCli("--port 3 selftest");
  EXPECT_EQ(selfTest.exitCode, 0) << selfTest.output;
  EXPECT_NE(selfTest.output.find("self-test: 0"), std::string::npos) << selfTest.output;
  CliRun speedDials = RunCli("--port 3 speed-dials");
  EXPECT_EQ(speedDials.exitCode, 0) << speedDials.output;
  EXPECT_NE(speedDials.output.find("89: "), std::string::npos) << speedDials.output;
  CliRun counters = RunCli("--port 3 counters");
  EXPECT_EQ(counters.exitCode, 0) << counters.output;
  EXPECT_NE(counters.output.find("units: 0 0 0 0"), std::string::npos) << counters.output;
}

TEST_F(CliTest, FailuresGiveMessagesAndNonZeroExitCodes) {
  // Extension 2 calls itself. The command line is well formed, so this refusal gives 1, while the
  // rejected command lines below give 2.
  CliRun own = RunCli("--port 3 dial 2 2");
  EXPECT_EQ(own.exitCode, 1);
  EXPECT_NE(own.output.find("Está seleccionando su propia extensión interna."), std::string::npos)
      << own.output;
  EXPECT_EQ(RunCli("dial 5 55").exitCode, 2);
  EXPECT_EQ(RunCli("--port 12 identify").exitCode, 2);
  EXPECT_EQ(RunCli("frobnicate").exitCode, 2);
}

TEST_F(CliTest, MonitorPrintsTheDevicesMessages) {
  CliProcess monitor("--port 3 monitor 4");
  // Wait until the tool has found the device and opened its port for good.
  test::WaitUntil([&] { return device_.SendsReceived(0x09) >= 1; }, 10s, 20ms);
  // The child runs on the real clock, so this has to be a real pause. A ring sent before the
  // monitor listens could be missing from its output.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(device_.RingExtension(1, "0301234"));
  // Blocks until the monitor ends by itself, so the ring has to come before this call.
  CliRun run = monitor.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("A0 extension states:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"0301234\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("A1 status texts:"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace lumo
