#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "device_link/pipe_port.h"
#include "platform/clock.h"
#include "platform/manual_reset_event.h"
#include "tests/support/transport_test_client.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

using test::Bytes;
using test::OpenDescriptorCount;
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
}

TEST_F(PipePortTest, PublishedReplyIsHandedOverOnce) {
  client_.SetHandler([](std::uint8_t byte, std::uint8_t* code, std::vector<std::uint8_t>* data) {
    if (byte != 0x7e) return -1;
    *code = 0x88;
    data->assign({9, 8});
    return 0;
  });
  PipePort port(&client_);
  port.Open();
  EXPECT_FALSE(port.ReplyEvent().IsSet());
  std::vector<std::uint8_t> frame = Bytes("xy\x7e");
  port.Feed(frame.data(), frame.size());
  ASSERT_TRUE(port.ReplyEvent().WaitFor(kGenerous));
  PublishedReply reply = port.TakeReply();
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ(reply.code, 0x88);
  EXPECT_EQ(reply.data, (std::vector<std::uint8_t>{9, 8}));
  EXPECT_EQ(port.TakeReply().result, -1);
}

TEST_F(PipePortTest, ClosedPortRefusesCloseAndFeed) {
  PipePort port(&client_);
  std::uint8_t byte = 1;
  for (int round = 0; round < 2; ++round) {  // never opened, then opened and closed
    EXPECT_EQ(test::PortErrorCode([&] { port.Close(); }), CPortException::kNotOpen);
    EXPECT_EQ(test::PortErrorCode([&] { port.Feed(&byte, 1); }), CPortException::kNotOpen);
    port.Open();
    port.Close();
    EXPECT_EQ(port.WriteEnd(), -1);
  }
}

TEST(PipePortCloseTest, ManyOpenCloseCyclesArePromptAndLeakNothing) {
  ScaledClock clock(10);  // a Close that sat out its 3000 ms wait would show
  ScopedClock scoped(clock);
  RecordingClient client;
  const int descriptors = OpenDescriptorCount();
  {
    PipePort port(&client);
    for (int cycle = 0; cycle < 50; ++cycle) {
      port.Open();
      auto start = GetClock().Now();
      port.Close();
      EXPECT_LT(GetClock().Now() - start, 1500ms);
    }
    port.Open();  // left open: the destructor closes it
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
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

TEST_F(PipePortTest, ReaderStuckInTheHandlerIsGivenUpAfter3000ms) {
  auto entered = std::make_shared<ManualResetEvent>();
  auto release = std::make_shared<ManualResetEvent>();
  // An atomic, not an event: the handler must not touch anything the test
  // destroys once it has said it is done.
  auto left = std::make_shared<std::atomic<bool>>(false);
  auto calls = std::make_shared<std::atomic<int>>(0);
  client_.SetHandler([=](std::uint8_t, std::uint8_t* code, std::vector<std::uint8_t>*) {
    ++*calls;
    *code = 1;
    entered->Set();
    release->Wait();
    left->store(true);
    return 0;  // a reply, which must not reach the transport that gave the reader up
  });
  const int descriptors = OpenDescriptorCount();
  {
    PipePort port(&client_);
    port.Open();
    std::vector<std::uint8_t> two = {1, 2};
    port.Feed(two.data(), two.size());
    ASSERT_TRUE(entered->WaitFor(kGenerous));
    auto start = GetClock().Now();
    port.Close();
    auto waited = GetClock().Now() - start;
    EXPECT_GE(waited, 3000ms);
    EXPECT_LT(waited, 3000ms + kGenerous);
    EXPECT_FALSE(port.IsOpen());
  }  // the transport is gone while its old reader still runs
  release->Set();
  // The reader ends without a second byte and releases its own descriptors.
  test::WaitUntil([&] { return left->load() && OpenDescriptorCount() == descriptors; }, kGenerous);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(left->load());
  EXPECT_EQ(calls->load(), 1);
}

}  // namespace
}  // namespace lumo
