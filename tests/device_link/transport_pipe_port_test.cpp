// What only the pipe port does; tests/device_link/transport_interface_test.cpp
// holds what every transport does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "device_link/pipe_port.h"
#include "platform/clock.h"
#include "platform/manual_reset_event.h"
#include "tests/support/transport_test_client.h"

namespace lumo {
namespace {

using test::RecordingClient;
using namespace std::chrono_literals;

constexpr Clock::Duration kGenerous = 5000ms;

class PipePortTest : public ::testing::Test {
 protected:
  ScaledClock clock_{100};
  ScopedClock scoped_{clock_};
  RecordingClient client_;
};

TEST_F(PipePortTest, FedBytesReachTheHandlerInOrder) {
  PipePort port(&client_);
  EXPECT_EQ(port.WriteEnd(), -1);
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  port.Feed(bytes.data(), 1000);
  // The CAPI side may also write straight into the write end.
  ASSERT_EQ(::write(port.WriteEnd(), bytes.data() + 1000, 2000), 2000);
  ASSERT_TRUE(client_.WaitForBytes(bytes.size(), kGenerous));
  EXPECT_EQ(client_.Bytes(), bytes);
  port.Close();
  EXPECT_EQ(port.WriteEnd(), -1);
}

TEST_F(PipePortTest, FeedTimesOutWhileTheReaderIsStuck) {
  ManualResetEvent release;
  client_.SetHandler([&](std::uint8_t, std::uint8_t*, std::vector<std::uint8_t>*) {
    release.Wait();
    return -1;
  });
  PipePort port(&client_);
  port.Open();
  std::vector<std::uint8_t> block(4096, 0x55);
  bool timedOut = false;
  // The pipe fills up (64 KiB by default) and Feed gives up instead of blocking.
  for (int i = 0; i < 1000 && !timedOut; ++i) {
    try {
      port.Feed(block.data(), block.size());
    } catch (const CPortException& e) {
      EXPECT_EQ(e.Code(), CPortException::kShortWrite);
      timedOut = true;
    }
  }
  EXPECT_TRUE(timedOut);
  release.Set();
  port.Close();
}

}  // namespace
}  // namespace lumo
