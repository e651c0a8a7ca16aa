// What the in-process port does beyond the interface of every transport
// (tests/device_link/transport_interface_test.cpp).
#include "sim/in_process_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "device_link/frame_codec.h"
#include "tests/support/transport_test_client.h"
#include "tests/support/wait_until.h"

namespace lumo::sim {
namespace {

using lumo::test::RecordingClient;
using namespace std::chrono_literals;

constexpr Clock::Duration kGenerous = 20000ms;  // logical, under a clock 20 times faster

class InProcessPortTest : public ::testing::Test {
 protected:
  // The codes of the frames the client received.
  std::vector<std::uint8_t> FrameCodes() {
    // A new codec decodes the client's bytes from the beginning on each call, so polling
    // repeatedly never counts a frame twice or keeps half of one.
    FrameCodec codec;
    std::vector<std::uint8_t> codes;
    for (std::uint8_t byte : client_.Bytes()) {
      const std::uint8_t* payload = nullptr;
      std::size_t length = 0;
      if (codec.Decode(0, byte, &payload, &length) == FrameCodec::kFrameComplete && length >= 2) {
        codes.push_back(payload[1]);
      }
    }
    return codes;
  }

  // Built from top to bottom and destroyed in reverse, so the scaled clock is in place before the
  // device exists and outlasts it.
  ScaledClock clock_{20};
  ScopedClock scoped_{clock_};
  RecordingClient client_;
  SimDevice device_;
};

TEST_F(InProcessPortTest, OpensOnlyAsTheDevicesComPort) {
  // The device sits at COM3 while the port first asks for COM5. SetPort(3) below makes the same
  // object open.
  InProcessPort port(&client_, device_, 3, 5);
  try {
    port.Open();
    // Without this, an Open that returns normally would skip the catch block and its checks
    // unnoticed.
    ADD_FAILURE() << "COM5 opened";
  } catch (const CPortException& e) {
    EXPECT_EQ(e.Code(), CPortException::kOpenFailed);
    EXPECT_EQ(e.LastError(), ENODEV);
    EXPECT_THAT(e.Detail(), ::testing::HasSubstr("COM5"));
  }
  EXPECT_FALSE(port.IsOpen());
  port.SetPort(3);
  port.Open();
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(InProcessPortTest, TheDeviceAnswersAndWhatItSendsWhileClosedIsLost) {
  InProcessPort port(&client_, device_, 3, 3);
  port.Open();
  FrameCodec codec;
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  ASSERT_TRUE(codec.BuildFrame(0xFF, 0x09, nullptr, 0, &frame, &length));
  port.Write(frame, length);
  lumo::test::WaitUntil([&] { return !FrameCodes().empty(); }, kGenerous);
  EXPECT_EQ(FrameCodes(), std::vector<std::uint8_t>{0x49});  // the identification reply

  port.Close();
  device_.SendRaw(0xB0, {0});  // the restart report, sent once
  // The device must finish sending while the port is still closed. Opening earlier could let the
  // report through.
  ASSERT_TRUE(device_.WaitIdle(kGenerous));
  port.Open();
  // Asks for one byte more than has already arrived. The 500 ms are logical, 25 ms of real time at
  // this clock's speed.
  EXPECT_FALSE(client_.WaitForBytes(client_.Bytes().size() + 1, 500ms));
  // Shows that the report really went out once, so the silence above means loss and not a device
  // that never sent.
  EXPECT_EQ(device_.FramesSent(0xB0), 1);
}

}  // namespace
}  // namespace lumo::sim
