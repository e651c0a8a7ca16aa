// What only the serial port does; tests/device_link/transport_interface_test.cpp
// holds what every transport does.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "tests/support/pty_link.h"
#include "tests/support/transport_test_client.h"

namespace lumo {
namespace {

using test::Bytes;
using test::OpenDescriptorCount;
using test::RecordingClient;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr Clock::Duration kGenerous = 5000ms;  // logical; only reached when something is broken

class SerialPortTest : public ::testing::Test {
 protected:
  ScaledClock clock_{100};
  ScopedClock scoped_{clock_};
  test::PtyLink link_{3};
  RecordingClient client_;

  // Runs Open and returns the exception it raised.
  static CPortException OpenFailure(SerialPort& port) {
    try {
      port.Open();
    } catch (const CPortException& e) {
      return e;
    }
    ADD_FAILURE() << "Open did not fail";
    return CPortException(0);
  }

  std::string ReadMasterText(std::size_t count) {
    std::vector<std::uint8_t> bytes = link_.Pty().ReadMaster(count, kGenerous);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(SerialPortTest, Com3OpensTheLinkedDeviceAndBytesFlowBothWays) {
  SerialPort port(&client_, 3, 19200, 0);
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(port.DevicePath(), link_.SlavePath());

  std::vector<std::uint8_t> frame = Bytes(
      "\x7e"
      "frame to the device\x7e");
  port.Write(frame.data(), frame.size());
  EXPECT_EQ(ReadMasterText(frame.size()), std::string(frame.begin(), frame.end()));

  // Raw line without flow control: every byte value arrives unchanged, in order.
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  ASSERT_TRUE(link_.Pty().WriteMaster(all));
  ASSERT_TRUE(client_.WaitForBytes(all.size(), kGenerous));
  EXPECT_EQ(client_.Bytes(), all);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

struct LineCase {
  unsigned handshake;
  unsigned baud;
  speed_t speed;
  bool xonXoff;
  bool rtsCts;
};

class SerialLineSettingsTest : public SerialPortTest,
                               public ::testing::WithParamInterface<LineCase> {};

TEST_P(SerialLineSettingsTest, LineSettingsReadBackThroughTheDevice) {
  const LineCase& c = GetParam();
  SerialPort port(&client_, 3, c.baud, c.handshake);
  port.Open();
  termios t{};
  ASSERT_EQ(::tcgetattr(link_.Pty().SlaveFd(), &t), 0);
  EXPECT_EQ(cfgetispeed(&t), c.speed);
  EXPECT_EQ(cfgetospeed(&t), c.speed);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
  EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
  EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
  EXPECT_EQ(t.c_iflag & IXANY, 0u);
  if (c.xonXoff) {
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  }
  // Raw: no line editing, echo, signals or output processing.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | ISTRIP), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SerialLineSettingsTest,
                         ::testing::Values(LineCase{0, 2400, B2400, false, false},
                                           LineCase{1, 19200, B19200, true, false},
                                           LineCase{2, 19200, B19200, false, true},
                                           LineCase{1, 115200, B115200, true, false}));

TEST_F(SerialPortTest, FailedOpensRaiseTheirCodeAndLeaveNothingOpen) {
  std::string plainFile = link_.DevDir() + "/not-a-tty";
  std::ofstream(plainFile).put('x');
  ASSERT_TRUE(link_.LinkAlso(4, "/nonexistent/ttyUSB7"));
  ASSERT_TRUE(link_.LinkAlso(6, plainFile));
  const int descriptors = OpenDescriptorCount();

  struct Case {
    unsigned com;
    unsigned baud;
    int code;
    int error;
    std::string detailPart;
  };
  const std::vector<Case> cases = {
      {5, 19200, CPortException::kOpenFailed, ENODEV, "COM5"},                    // not assigned
      {4, 19200, CPortException::kOpenFailed, ENOENT, "/nonexistent/ttyUSB7"},    // device gone
      {6, 19200, CPortException::kReadConfigFailed, ENOTTY, plainFile},           // not a terminal
      {3, 12345, CPortException::kWriteConfigFailed, EINVAL, link_.SlavePath()},  // odd rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("COM" + std::to_string(c.com));
    SerialPort port(&client_, c.com, c.baud, 1);
    CPortException e = OpenFailure(port);
    EXPECT_EQ(e.Code(), c.code);
    EXPECT_EQ(e.LastError(), c.error);
    EXPECT_THAT(e.Detail(), HasSubstr(c.detailPart));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
  // The port still opens after a failed attempt on it.
  SerialPort port(&client_, 5, 19200, 1);
  OpenFailure(port);
  port.SetPort(3);
  port.Open();
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, UnknownHandshakeModeLeavesThePortClosed) {
  const int descriptors = OpenDescriptorCount();
  SerialPort port(&client_, 3, 19200, 3);
  port.Open();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(SerialPortTest, BytesWaitingAtOpenMeetAnOpenPort) {
  // A device message that waits in the line when the port opens is
  // acknowledged from the reader at once: the port must already count as open.
  SerialPort port(&client_, 3, 19200, 1);
  std::atomic<int> closedAtByte{0};
  std::atomic<int> failedWrites{0};
  client_.SetHandler([&](std::uint8_t, std::uint8_t*, std::vector<std::uint8_t>*) {
    if (!port.IsOpen()) ++closedAtByte;
    std::uint8_t ack = 0x7e;
    try {
      port.Write(&ack, 1);
    } catch (const CPortException&) {
      ++failedWrites;
    }
    return -1;
  });
  constexpr int kCycles = 200;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    ASSERT_TRUE(link_.Pty().WriteMaster(Bytes("x")));
    port.Open();
    ASSERT_TRUE(client_.WaitForBytes(cycle + 1, kGenerous));
    port.Close();
  }
  EXPECT_EQ(closedAtByte.load(), 0);
  EXPECT_EQ(failedWrites.load(), 0);
}

double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST_F(SerialPortTest, PeerHangUpNeitherSpinsNorClosesThePort) {
  SerialPort port(&client_, 3, 19200, 1);
  port.Open();
  link_.Pty().CloseMaster();  // reads on the device now fail with EIO
  double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // real time: CPU use is measured
  double cpuUsed = ProcessCpuSeconds() - cpuBefore;
  EXPECT_LT(cpuUsed, 0.15) << "the reader spins on a hung-up device";
  EXPECT_TRUE(port.IsOpen());
  port.Close();
}

TEST_F(SerialPortTest, XoffFromTheDeviceHoldsOutputUntilXon) {
  SerialPort port(&client_, 3, 19200, 1);
  port.Open();
  const std::uint8_t xoff = 0x13, xon = 0x11, probe = 'p';
  ASSERT_TRUE(link_.Pty().WriteMaster(&xoff, 1));
  // The terminal takes the XOFF asynchronously: probe until output stops.
  bool held = false;
  for (int attempt = 0; attempt < 500 && !held; ++attempt) {
    try {
      port.Write(&probe, 1);
      link_.Pty().ReadMaster(1, 100ms);
    } catch (const CPortException& e) {
      EXPECT_EQ(e.Code(), CPortException::kShortWrite);
      held = true;
    }
  }
  ASSERT_TRUE(held) << "XOFF did not stop the output";
  EXPECT_TRUE(client_.Bytes().empty());  // flow control bytes are not data

  ASSERT_TRUE(link_.Pty().WriteMaster(&xon, 1));
  std::vector<std::uint8_t> frame = Bytes("resumed");
  bool sent = false;
  for (int attempt = 0; attempt < 500 && !sent; ++attempt) {
    try {
      port.Write(frame.data(), frame.size());
      sent = true;
    } catch (const CPortException& e) {
      ASSERT_EQ(e.Code(), CPortException::kShortWrite);
    }
  }
  ASSERT_TRUE(sent) << "XON did not resume the output";
  EXPECT_EQ(ReadMasterText(frame.size()), "resumed");
}

// tcflow(TCOON) would not do: a received XOFF is undone only by an XON or by
// switching IXON off. The line settings stay as they were.
TEST_F(SerialPortTest, RestartOutputUndoesAnXoffFromTheLine) {
  SerialPort port(&client_, 3, 19200, 1);
  port.Open();
  termios before{};
  ASSERT_EQ(::tcgetattr(link_.Pty().SlaveFd(), &before), 0);
  const std::uint8_t xoff = 0x13, probe = 'p';
  ASSERT_TRUE(link_.Pty().WriteMaster(&xoff, 1));
  bool held = false;
  for (int attempt = 0; attempt < 500 && !held; ++attempt) {
    try {
      port.Write(&probe, 1);
      link_.Pty().ReadMaster(1, 100ms);
    } catch (const CPortException&) {
      held = true;
    }
  }
  ASSERT_TRUE(held) << "XOFF did not stop the output";

  port.RestartOutput();
  std::vector<std::uint8_t> frame = Bytes("after the restart");
  port.Write(frame.data(), frame.size());
  EXPECT_EQ(ReadMasterText(frame.size()), "after the restart");
  termios after{};
  ASSERT_EQ(::tcgetattr(link_.Pty().SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_TRUE(after.c_iflag & IXON);
  port.Close();
  port.RestartOutput();  // a closed port is left alone
}

TEST(SerialPortWriterTest, FramesFromTwoThreadsNeverInterleave) {
  ScaledClock clock(10);
  ScopedClock scoped(clock);
  test::PtyLink link(3);
  RecordingClient client;
  SerialPort port(&client, 3, 19200, 0);
  // Every 'q' from the device is answered with an acknowledgement from the
  // reader thread, while the main thread sends long frames.
  constexpr std::size_t kAckSize = 64, kFrameSize = 5000, kFrames = 8, kAcks = 60;
  const std::vector<std::uint8_t> ack(kAckSize, 'b');
  client.SetHandler([&](std::uint8_t byte, std::uint8_t*, std::vector<std::uint8_t>*) {
    if (byte == 'q') port.Write(ack.data(), ack.size());
    return -1;
  });
  port.Open();

  const std::size_t expected = kFrames * kFrameSize + kAcks * kAckSize;
  std::vector<std::uint8_t> received;
  std::thread device([&] {
    // Read in small bites with pauses: the terminal's buffer stays full, so
    // both writers keep waiting for room and their writes come out partial.
    // The requests for acknowledgements go out one by one meanwhile.
    for (std::size_t requests = 0; received.size() < expected; ++requests) {
      if (requests < kAcks) {
        const std::uint8_t q = 'q';
        link.Pty().WriteMaster(&q, 1);
      }
      std::vector<std::uint8_t> part = link.Pty().ReadMaster(256, kGenerous);
      if (part.empty()) break;
      received.insert(received.end(), part.begin(), part.end());
      GetClock().SleepFor(1ms);
    }
  });
  const std::vector<std::uint8_t> frame(kFrameSize, 'a');
  for (std::size_t i = 0; i < kFrames; ++i) port.Write(frame.data(), frame.size());
  device.join();
  port.Close();

  ASSERT_EQ(received.size(), expected);
  // Cut the stream into runs of equal bytes: each run holds whole frames.
  for (std::size_t start = 0; start < received.size();) {
    std::size_t end = start;
    while (end < received.size() && received[end] == received[start]) ++end;
    std::size_t unit = received[start] == 'a' ? kFrameSize : kAckSize;
    EXPECT_EQ((end - start) % unit, 0u) << "run of " << (end - start) << " '"
                                        << static_cast<char>(received[start]) << "' at " << start;
    start = end;
  }
}

TEST(SerialPortDetailTest, FailureDetailsNameTheDeviceAndTheCause) {
  struct Case {
    SerialDevice::Step step;
    int error;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {SerialDevice::Step::kOpen, EACCES, {"/dev/ttyUSB0", "dialout"}},
      {SerialDevice::Step::kOpen, EPERM, {"/dev/ttyUSB0", "dialout"}},
      {SerialDevice::Step::kOpen, ENOENT, {"/dev/ttyUSB0", "no existe"}},
      {SerialDevice::Step::kOpen, EBUSY, {"/dev/ttyUSB0", "otro programa"}},
      {SerialDevice::Step::kOpen, EIO, {"/dev/ttyUSB0", "abrir"}},
      {SerialDevice::Step::kReadSettings, ENOTTY, {"/dev/ttyUSB0", "no es un puerto serie"}},
      {SerialDevice::Step::kWriteSettings, EIO, {"/dev/ttyUSB0", "escribir"}},
  };
  for (const Case& c : cases) {
    std::string detail = SerialPort::FailureDetail(c.step, "/dev/ttyUSB0", c.error);
    for (const std::string& part : c.parts) EXPECT_THAT(detail, HasSubstr(part)) << c.error;
  }
  EXPECT_THAT(SerialPort::UnassignedDetail(3), HasSubstr("COM3"));
  EXPECT_THAT(SerialDevice::IsKnownHandshake(3), false);
}

// Runs body as an unprivileged user (in a child process when we are root, so
// that permissions and exclusive use apply); body returns "" or a failure text.
std::string RunUnprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      result = "cannot drop privileges";
    } else {
      result = body();
    }
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "child crashed";
  return result;
}

TEST_F(SerialPortTest, PermissionAndExclusiveUseAsAnOrdinaryUser) {
  // The folders and the terminal must be reachable by the unprivileged user.
  std::filesystem::path root = std::filesystem::path(link_.LinksDir()).parent_path();
  for (const std::string& dir : {root.string(), link_.LinksDir(), link_.DevDir()}) {
    ::chmod(dir.c_str(), 0755);
  }
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(link_.SlavePath().c_str(), 65534, 65534), 0);
  }
  std::string locked = link_.DevDir() + "/ttyUSB9";
  std::ofstream(locked).put('x');
  ::chmod(locked.c_str(), 0);
  ASSERT_TRUE(link_.LinkAlso(7, locked));

  std::string failure = RunUnprivileged([&locked]() -> std::string {
    RecordingClient client;
    SerialPort forbidden(&client, 7, 19200, 1);
    try {
      forbidden.Open();
      return "a device without permission opened";
    } catch (const CPortException& e) {
      if (e.Code() != 1 || e.LastError() != EACCES)
        return "wrong failure: " + std::string(e.what());
      if (e.Detail().find("dialout") == std::string::npos) return "no dialout hint: " + e.Detail();
      if (e.Detail().find(locked) == std::string::npos) return "device not named: " + e.Detail();
    }
    // Exclusive use: a second port on the same device is refused while the
    // first holds it, and the device opens again once it was closed.
    SerialPort first(&client, 3, 19200, 1), second(&client, 3, 19200, 1);
    try {
      first.Open();
    } catch (const CPortException& e) {
      return std::string("first open failed: ") + e.what();
    }
    try {
      second.Open();
      return "a second open of a device in use succeeded";
    } catch (const CPortException& e) {
      if (e.Code() != 1 || e.LastError() != EBUSY) return "wrong failure: " + std::string(e.what());
    }
    first.Close();
    try {
      second.Open();
    } catch (const CPortException& e) {
      return std::string("reopen after close failed: ") + e.what();
    }
    return "";
  });
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace lumo
