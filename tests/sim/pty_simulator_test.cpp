// The simulator on a real pseudo-terminal, reached through its slave path the
// way the program opens a COM port.
#include "sim/pty_simulator.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "device_link/frame_codec.h"
#include "tests/sim/pc_peer.h"
#include "tests/support/wait_until.h"

namespace lumo::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The program's end of the line: the slave opened raw, frames in and out.
class PortClient {
 public:
  struct Frame {
    std::uint8_t code;
    Bytes data;
    Clock::TimePoint at;
  };

  // Non-blocking mode lets the inner loop of Read stop when the terminal is empty. Raw mode keeps
  // the terminal from echoing, translating or holding back bytes until a newline, which would
  // spoil binary frames.
  explicit PortClient(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~PortClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }

  void Send(std::uint8_t code, const Bytes& data = {}) {
    Bytes frame = test::PcPeer::FrameBytes(code, data);
    ASSERT_EQ(::write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }

  // Returns the next complete frame, or nothing once the logical patience is over. A frame cut off
  // by the deadline is continued by the next call, because codec_ keeps its state.
  std::optional<Frame> Read(Clock::Duration patience = 60000ms) {
    Clock& clock = GetClock();
    const Clock::TimePoint deadline = clock.Now() + patience;
    while (clock.Now() < deadline) {
      pollfd in{fd_, POLLIN, 0};
      const auto left = std::chrono::ceil<Clock::Duration>(deadline - clock.Now());
      // The remaining time becomes real milliseconds, at least 1, since a timeout of 0 would make
      // the loop spin just before the deadline.
      if (::poll(&in, 1, static_cast<int>(std::max<long>(1, clock.ToReal(left).count()))) <= 0)
        continue;
      std::uint8_t byte = 0;
      // Reads single bytes, so that whatever follows a completed frame stays in the terminal for
      // the next call.
      while (::read(fd_, &byte, 1) == 1) {
        const std::uint8_t* payload = nullptr;
        std::size_t length = 0;
        if (codec_.Decode(0, byte, &payload, &length) == FrameCodec::kFrameComplete &&
            length >= 2) {
          return Frame{payload[1], Bytes(payload + 2, payload + length), clock.Now()};
        }
      }
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
  FrameCodec codec_;
};

class PtySimulatorTest : public ::testing::Test {
 protected:
  // At 20 times real speed, the default patience of 60 logical seconds costs a failing test 3 real
  // seconds.
  ScaledClock clock_{20};
  ScopedClock scoped_{clock_};
};

TEST_F(PtySimulatorTest, RequestsAndMessagesCrossThePort) {
  SimDevice device;
  PtySimulator pty(device);
  PortClient port(pty.SlavePath());
  ASSERT_TRUE(port.IsOpen());

  port.Send(0x09);
  auto reply = port.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0x49);
  // The first data byte comes before the text and is skipped.
  EXPECT_THAT(std::string(reply->data.begin() + 1, reply->data.end()),
              ::testing::StartsWith("$Version: "));

  device.RingExtension(0, "0301234");
  auto ring = port.Read();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->code, kExtensionStateMessage);
  // The status text is read only after this acknowledgement, which the device counts under its own
  // code, 0xE0.
  port.Send(0xE0, {0});
  auto text = port.Read();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->code, kStatusTextMessage);
  EXPECT_EQ(device.AcksReceived(0xE0), 1);
}

TEST_F(PtySimulatorTest, PacedExchangeTakesTheTimeOfTheLine) {
  SimDevice device;
  PtySimulator pty(device, /*paceAtLineRate=*/true);
  PortClient port(pty.SlavePath());
  const Clock::TimePoint sent = GetClock().Now();
  port.Send(0x05);  // 806 bytes of reply at least
  auto reply = port.Read();
  ASSERT_TRUE(reply);
  // 801 data bytes and 5 bytes of framing make the 806 awaited below.
  ASSERT_EQ(reply->data.size(), 801u);
  // The last bytes may be read here before the simulator counted them.
  ASSERT_TRUE(lumo::test::WaitUntil([&] { return pty.BytesSent() >= 806u; }, 5000ms));
  // 10 bits a byte at 19200 baud for the request and the reply frames.
  const auto lineTime =
      std::chrono::microseconds((pty.BytesReceived() + pty.BytesSent()) * 10 * 1'000'000 / 19200);
  // The 806 reply bytes alone take 806 * 10 / 19200 s, about 420 ms, so the reply may not arrive
  // before some 378 ms. The tenth taken off leaves room for timing tolerance.
  EXPECT_GE(reply->at - sent, lineTime * 9 / 10);
}

TEST_F(PtySimulatorTest, OutputWhileThePortIsClosedIsLostNotDeliveredLater) {
  SimOptions options;
  // With a single send, the unacknowledged message isn't repeated. A repeat could arrive after the
  // port opens and break the expected silence.
  options.messageSends = 1;
  SimDevice device(options);
  PtySimulator pty(device);

  device.SendRaw(0xA4, {});  // nobody has the port open
  ASSERT_TRUE(device.WaitIdle(60000ms));
  EXPECT_GT(pty.BytesDropped(), 0u);
  {
    PortClient port(pty.SlavePath());
    EXPECT_FALSE(port.Read(1000ms));
    // An answered request proves that the line works, so the silence before it isn't that of a
    // dead port.
    port.Send(0x09);
    EXPECT_TRUE(port.Read());
  }
  device.SendRaw(0xA4, {});  // the port was closed again
  ASSERT_TRUE(device.WaitIdle(60000ms));
  PortClient again(pty.SlavePath());
  EXPECT_FALSE(again.Read(1000ms));
  again.Send(0x02);
  auto reply = again.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0x42);
}

TEST_F(PtySimulatorTest, OutputLeftUnreadWhenThePortClosesIsNotDeliveredLater) {
  SimOptions options;
  options.messageSends = 1;
  SimDevice device(options);
  PtySimulator pty(device);
  {
    PortClient port(pty.SlavePath());
    ASSERT_TRUE(port.IsOpen());
    device.SendRaw(0xA4, {});  // the program neither reads it nor sends anything
    ASSERT_TRUE(device.WaitIdle(60000ms));
    // The bytes must have reached the terminal, unlike in the test above, where they were dropped
    // because the port was closed.
    ASSERT_GT(pty.BytesSent(), 0u);
  }
  // The simulator notices the close at a moment of its own, hence the wait. The comparison below
  // then requires that every byte sent was thrown away.
  lumo::test::WaitUntil([&] { return pty.BytesDiscarded() != 0; }, 60000ms);
  EXPECT_EQ(pty.BytesDiscarded(), pty.BytesSent());
  PortClient again(pty.SlavePath());
  EXPECT_FALSE(again.Read(1000ms));
}

}  // namespace
}  // namespace lumo::sim
