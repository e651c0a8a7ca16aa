// The interface every transport of the device link keeps, run against each:
// the serial port (on a pseudo-terminal linked as COM3), the pipe port of the
// CAPI path, and the in-process port to the simulated telephone system. What
// only one of them does has its own suite beside this one.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_link/frame_codec.h"
#include "device_link/pipe_port.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "platform/manual_reset_event.h"
#include "sim/in_process_port.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/transport_test_client.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

using test::OpenDescriptorCount;
using test::RecordingClient;
using namespace std::chrono_literals;

// Logical: 5 s real under the suites' clock 100 times faster than real time,
// reached only when something is broken.
constexpr Clock::Duration kGenerous = 500000ms;
constexpr unsigned kCom = 3;

struct Frame {
  std::uint8_t code;
  std::vector<std::uint8_t> data;
  bool operator==(const Frame&) const = default;
};

// A line makes its transport and plays the far end.
class Line {
 public:
  virtual ~Line() = default;
  virtual std::unique_ptr<Transport> Make(TransportClient* client) = 0;
  virtual void FromFarEnd(Transport& port, const std::vector<std::uint8_t>& bytes) = 0;
};

// A line that also carries the program's frames out.
class OutgoingLine : public Line {
 public:
  // The frames that arrived at the far end, once count arrived or the time-out passed.
  virtual std::vector<Frame> FramesAtFarEnd(std::size_t count) = 0;
};

// The device side of a serial line.
class SerialLine : public OutgoingLine {
 public:
  std::unique_ptr<Transport> Make(TransportClient* client) override {
    return std::make_unique<SerialPort>(client, kCom, 19200, 0);  // raw: every byte value passes
  }
  void FromFarEnd(Transport&, const std::vector<std::uint8_t>& bytes) override {
    ASSERT_TRUE(link_.Pty().WriteMaster(bytes));
  }
  std::vector<Frame> FramesAtFarEnd(std::size_t count) override {
    const Clock::TimePoint deadline = GetClock().Now() + kGenerous;
    while (frames_.size() < count && GetClock().Now() < deadline) {
      for (std::uint8_t byte : link_.Pty().ReadMaster(256, 100ms)) {
        const std::uint8_t* payload = nullptr;
        std::size_t length = 0;
        if (codec_.Decode(0, byte, &payload, &length) == FrameCodec::kFrameComplete &&
            length >= 2) {
          frames_.push_back({payload[1], {payload + 2, payload + length}});
        }
      }
    }
    return frames_;
  }

 private:
  test::PtyLink link_{kCom};
  FrameCodec codec_;
  std::vector<Frame> frames_;
};

// The CAPI side that feeds the pipe.
class PipeLine : public Line {
 public:
  std::unique_ptr<Transport> Make(TransportClient* client) override {
    return std::make_unique<PipePort>(client);
  }
  void FromFarEnd(Transport& port, const std::vector<std::uint8_t>& bytes) override {
    static_cast<PipePort&>(port).Feed(bytes.data(), bytes.size());
  }
};

// The simulated device behind the in-process port.
class InProcessLine : public OutgoingLine {
 public:
  InProcessLine() {
    device_.SetFrameObserver(
        [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          std::lock_guard lock(mutex_);
          if (fromPc) frames_.push_back({code, data});
        });
  }
  ~InProcessLine() override { device_.SetFrameObserver(nullptr); }

  std::unique_ptr<Transport> Make(TransportClient* client) override {
    return std::make_unique<sim::InProcessPort>(client, device_, kCom, kCom, 19200, 0);
  }
  void FromFarEnd(Transport& port, const std::vector<std::uint8_t>& bytes) override {
    ASSERT_TRUE(static_cast<sim::InProcessPort&>(port).Deliver(bytes.data(), bytes.size()));
  }
  std::vector<Frame> FramesAtFarEnd(std::size_t count) override {
    test::WaitUntil(
        [&] {
          std::lock_guard lock(mutex_);
          return frames_.size() >= count;
        },
        kGenerous);
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  sim::SimDevice device_;
  std::mutex mutex_;
  std::vector<Frame> frames_;
};

template <typename L>
struct LineCase {
  const char* name;
  std::function<std::unique_ptr<L>()> make;
};

template <typename L>
void PrintTo(const LineCase<L>& line, std::ostream* os) {
  *os << line.name;
}

template <typename L>
std::string LineName(const ::testing::TestParamInfo<LineCase<L>>& info) {
  return info.param.name;
}

template <typename L>
LineCase<L> Case(const char* name, std::function<std::unique_ptr<L>()> make) {
  return {name, std::move(make)};
}

template <typename L, int kScale = 100>
class LineTest : public ::testing::TestWithParam<LineCase<L>> {
 protected:
  std::unique_ptr<Transport> Make() { return line_->Make(&client_); }
  void FromFarEnd(Transport& port, const std::vector<std::uint8_t>& bytes) {
    line_->FromFarEnd(port, bytes);
  }

  ScaledClock clock_{kScale};
  ScopedClock scoped_{clock_};
  RecordingClient client_;
  std::unique_ptr<L> line_ = this->GetParam().make();  // after the clock: the device reads it
};

std::vector<LineCase<Line>> EveryLine() {
  return {Case<Line>("SerialPort", [] { return std::make_unique<SerialLine>(); }),
          Case<Line>("PipePort", [] { return std::make_unique<PipeLine>(); }),
          Case<Line>("InProcessPort", [] { return std::make_unique<InProcessLine>(); })};
}

class TransportTest : public LineTest<Line> {};
INSTANTIATE_TEST_SUITE_P(Every, TransportTest, ::testing::ValuesIn(EveryLine()), LineName<Line>);

// A slow clock, so that a Close that sat out its 3000 ms wait would show.
class TransportCloseTest : public LineTest<Line, 10> {};
INSTANTIATE_TEST_SUITE_P(Every, TransportCloseTest, ::testing::ValuesIn(EveryLine()),
                         LineName<Line>);

TEST_P(TransportTest, BytesFromTheFarEndReachTheHandlerInOrder) {
  auto port = Make();
  port->Open();
  ASSERT_TRUE(port->IsOpen());
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));  // every value
  for (std::size_t at = 0; at < bytes.size(); at += 1000) {
    FromFarEnd(*port, {bytes.begin() + at, bytes.begin() + at + 1000});
  }
  ASSERT_TRUE(client_.WaitForBytes(bytes.size(), kGenerous));
  EXPECT_EQ(client_.Bytes(), bytes);
}

TEST_P(TransportTest, PublishedReplyIsHandedOverOnce) {
  client_.SetHandler([](std::uint8_t byte, std::uint8_t* code, std::vector<std::uint8_t>* data) {
    if (byte != 0x7e) return -1;
    *code = 0x42;
    *data = {1, 2, 3};
    return 7;
  });
  auto port = Make();
  port->Open();
  EXPECT_FALSE(port->ReplyEvent().IsSet());
  FromFarEnd(*port, test::Bytes("ab\x7e"));
  ASSERT_TRUE(port->ReplyEvent().WaitFor(kGenerous));
  PublishedReply reply = port->TakeReply();
  EXPECT_EQ(reply.result, 7);
  EXPECT_EQ(reply.code, 0x42);
  EXPECT_EQ(reply.data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(port->TakeReply().result, -1);  // the slot is empty now
}

TEST_P(TransportTest, ClosedPortRefusesCloseAndWrite) {
  auto port = Make();
  std::uint8_t byte = 0x7e;
  for (int round = 0; round < 2; ++round) {  // never opened, then opened and closed
    EXPECT_EQ(test::PortErrorCode([&] { port->Close(); }), CPortException::kNotOpen);
    EXPECT_EQ(test::PortErrorCode([&] { port->Write(&byte, 1); }), CPortException::kNotOpen);
    port->Open();
    port->Close();
    EXPECT_FALSE(port->IsOpen());
  }
}

TEST_P(TransportCloseTest, OpenCloseCyclesArePromptAndLeakNothing) {
  const int descriptors = OpenDescriptorCount();
  {
    auto port = Make();
    for (int cycle = 0; cycle < 20; ++cycle) {
      port->Open();
      port->Open();  // an open port is closed first
      auto start = GetClock().Now();
      port->Close();
      EXPECT_LT(GetClock().Now() - start, 1500ms);
    }
    port->Open();  // left open: the destructor closes it
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_P(TransportTest, ReaderStuckInTheHandlerIsGivenUpAfter3000ms) {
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
    auto port = Make();
    port->Open();
    FromFarEnd(*port, {1, 2});
    ASSERT_TRUE(entered->WaitFor(kGenerous));
    auto start = GetClock().Now();
    port->Close();
    auto waited = GetClock().Now() - start;
    EXPECT_GE(waited, 3000ms);
    EXPECT_LT(waited, 3000ms + kGenerous);
    EXPECT_FALSE(port->IsOpen());
  }  // the transport is gone while its old reader still runs
  release->Set();
  // The reader ends without a second byte and releases its own descriptors.
  test::WaitUntil([&] { return left->load() && OpenDescriptorCount() == descriptors; }, kGenerous);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(left->load());
  EXPECT_EQ(calls->load(), 1);
}

// The transports that carry the program's frames out (the pipe port only
// brings the CAPI side's bytes in).
class OutgoingTransportTest : public LineTest<OutgoingLine> {};

INSTANTIATE_TEST_SUITE_P(
    Every, OutgoingTransportTest,
    ::testing::Values(
        Case<OutgoingLine>("SerialPort", [] { return std::make_unique<SerialLine>(); }),
        Case<OutgoingLine>("InProcessPort", [] { return std::make_unique<InProcessLine>(); })),
    LineName<OutgoingLine>);

TEST_P(OutgoingTransportTest, FramesWrittenArriveWholeAndInOrder) {
  auto port = Make();
  port->Open();
  std::vector<Frame> sent;
  FrameCodec codec;
  for (int i = 0; i < 20; ++i) {
    // Lengths up to 300 bytes with the bytes the codec escapes among them.
    Frame frame{0x0C, {0x7e, 0x7d, 0x11, 0x13}};
    for (int k = 0; k < i * 15; ++k) frame.data.push_back(static_cast<std::uint8_t>(k + i));
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(
        codec.BuildFrame(0xFF, frame.code, frame.data.data(), frame.data.size(), &bytes, &length));
    port->Write(bytes, length);
    sent.push_back(frame);
  }
  EXPECT_EQ(line_->FramesAtFarEnd(sent.size()), sent);
}

}  // namespace
}  // namespace lumo
