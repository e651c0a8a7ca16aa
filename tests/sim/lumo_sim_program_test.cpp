// The program lumo-sim as a user starts it: port path, COM link, commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device_link/frame_codec.h"
#include "platform/clock.h"
#include "tests/sim/pc_peer.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// lumo-sim with pipes on its standard input and output.
class Program {
 public:
  // Both pipes are close-on-exec, and the copies made by dup2 are not, so the child keeps only its
  // standard input and output. The parent then closes the child's ends. If it kept the write end
  // of the output pipe, ReadLine would never see the end of the output.
  explicit Program(std::vector<std::string> args) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Inserted before the pointers are collected, since an insertion can move the strings and
    // leave argv dangling.
    args.insert(args.begin(), LUMO_SIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, LUMO_SIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  // A test that stops early leaves the program running, so it is killed and reaped here. After a
  // Wait in the test pid_ is -1 and nothing is signalled.
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (input_ >= 0) ::close(input_);
    ::close(output_);
  }

  void CloseInput() {
    ::close(input_);
    // Keeps the destructor from closing the same number again, which could belong to another file
    // by then.
    input_ = -1;
  }

  void Write(const std::string& text) {
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Returns one line without its newline, or nothing at the deadline, at the end of the output or
  // on a read error. The patience is logical time. Bytes after the newline stay in buffer_ for the
  // next call: "a\nb" gives "a" and keeps "b".
  std::optional<std::string> ReadLine(lumo::Clock::Duration patience = 10000ms) {
    lumo::Clock& clock = lumo::GetClock();
    const auto deadline = clock.Now() + patience;
    while (true) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (clock.Now() >= deadline) return std::nullopt;
      pollfd in{output_, POLLIN, 0};
      // Waits in slices of 100 logical ms, so that the deadline is checked again even when nothing
      // arrives.
      if (::poll(&in, 1, static_cast<int>(clock.ToReal(100ms).count())) <= 0) continue;
      char chunk[256];
      ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Signal(int number) { ::kill(pid_, number); }

  // Blocks until the program ends. Death by a signal gives -1, so an expected 0 also proves that
  // the program exited by itself.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

TEST(LumoSimProgramTest, LinksItsPortAsComAnswersAndCleansUp) {
  const lumo::test::TempFolder folder;
  const fs::path dir = folder.Path();
  Program sim({"--link-com", "3", "--com-dir", dir.string()});
  // The program prints the slave path first and the COM link second, so the two lines have to be
  // read in this order.
  auto slave = sim.ReadLine();
  ASSERT_TRUE(slave);
  EXPECT_EQ(slave->rfind("/dev/pts/", 0), 0u);
  auto linked = sim.ReadLine();
  ASSERT_TRUE(linked);
  EXPECT_NE(linked->find("COM3"), std::string::npos);
  EXPECT_EQ(fs::read_symlink(dir / "com3"), *slave);

  // The port answers through the link, as the program opens it.
  int port = ::open((dir / "com3").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(port, 0);
  std::vector<std::uint8_t> request = lumo::sim::test::PcPeer::FrameBytes(0x02);
  ASSERT_EQ(::write(port, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  lumo::FrameCodec codec;
  std::optional<std::uint8_t> code;
  // At most 200 waits of 50 logical ms, so a missing reply ends the loop after about 10 logical
  // seconds with code still empty.
  for (int i = 0; i < 200 && !code; ++i) {
    pollfd in{port, POLLIN, 0};
    if (::poll(&in, 1, static_cast<int>(lumo::GetClock().ToReal(50ms).count())) <= 0) continue;
    std::uint8_t chunk[64];
    ssize_t n = ::read(port, chunk, sizeof chunk);
    for (ssize_t k = 0; k < n; ++k) {
      const std::uint8_t* payload = nullptr;
      std::size_t length = 0;
      if (codec.Decode(0, chunk[k], &payload, &length) == lumo::FrameCodec::kFrameComplete) {
        code = payload[1];
      }
    }
  }
  ::close(port);
  // A reply carries the request's code with bit 0x40 set: 0x02 becomes 0x42.
  EXPECT_EQ(code, 0x42);

  sim.Write("ring 1 0301234\n");
  auto answer = sim.ReadLine();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->empty());
  sim.Write("quit\n");
  EXPECT_EQ(sim.Wait(), 0);
  // symlink_status looks at the link itself. A plain exists would follow it to a terminal that is
  // gone and report false even if the link had been left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "com3")));
}

TEST(LumoSimProgramTest, ASignalEndsItAndRemovesTheLinkAlsoWithItsInputClosed) {
  const lumo::test::TempFolder folder;
  const fs::path dir = folder.Path();
  // Each signal gets a new process, but all rounds share the folder and the name com4.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Program sim({"--link-com", "4", "--com-dir", dir.string()});
    ASSERT_TRUE(sim.ReadLine());
    ASSERT_TRUE(sim.ReadLine());
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / "com4")));
    sim.CloseInput();  // it keeps running at the end of its input
    EXPECT_FALSE(sim.ReadLine(200ms));
    sim.Signal(signal);
    // The default action of these signals would kill the process and make Wait return -1, so 0
    // needs an orderly exit.
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "com4")));
  }
}

TEST(LumoSimProgramTest, UnknownOptionEndsWithUsage) {
  Program sim({"--bogus"});
  EXPECT_EQ(sim.Wait(), 2);
}

}  // namespace
