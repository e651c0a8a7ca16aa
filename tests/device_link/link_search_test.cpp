// Finding the telephone system on the COM ports.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/serial/pseudo_terminal.h"
#include "tests/device_link/sim_link_fixture.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using test::SimLinkFixture;

// Identification requests that reached the far end of a pseudo-terminal.
int IdentifyRequestsOn(PseudoTerminal& pty) {
  std::vector<std::uint8_t> bytes = pty.ReadMaster(1 << 16, 200ms);
  FrameCodec codec;
  int count = 0;
  for (std::uint8_t byte : bytes) {
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
    if (codec.Decode(0, byte, &payload, &length) == FrameCodec::kFrameComplete && length >= 2 &&
        payload[1] == 0x09) {
      ++count;
    }
  }
  return count;
}

// The failure of an Open that finds no device.
CPortException OpenFailure(DeviceLink& link) {
  try {
    link.Open(false);
  } catch (const CPortException& exception) {
    return exception;
  }
  ADD_FAILURE() << "Open found a device";
  return CPortException(0);
}

// COM1 is configured; COM1 and COM2 are ports without a device, COM3 has it.
class DeviceSearchTest : public SimLinkFixture {
 protected:
  DeviceSearchTest() : SimLinkFixture({}, 1, Line::kPseudoTerminal) {
    pty_.LinkAlso(1, com1_.SlavePath());
    pty_.LinkAlso(2, com2_.SlavePath());
  }
  PseudoTerminal com1_;
  PseudoTerminal com2_;
};

TEST_F(DeviceSearchTest, TriesTheConfiguredPortThenOneToEight) {
  unsigned port = 1;
  IdentificationInfo info;
  Clock::TimePoint start = clock_.Now();
  ASSERT_TRUE(link_.SearchDevice(port, &info));
  auto elapsed = std::chrono::duration_cast<Clock::Duration>(clock_.Now() - start);
  EXPECT_EQ(port, 3u);
  EXPECT_EQ(link_.Port(), 1u);  // the link's own port number is left alone
  EXPECT_EQ(info.version, "01.03.36");
  EXPECT_EQ(IdentifyRequestsOn(com1_), 6);  // configured, then again as the first of 1..8
  EXPECT_EQ(IdentifyRequestsOn(com2_), 3);
  EXPECT_EQ(device_.SendsReceived(0x09), 1);
  EXPECT_GE(elapsed, 3 * 6500ms + 500ms);
  EXPECT_TRUE(ui_.MessageIds().empty());
  EXPECT_FALSE(link_.Serial().IsOpen());
}

TEST_F(DeviceSearchTest, OpenUsesThePortWhereTheDeviceAnswered) {
  ASSERT_NO_THROW(link_.Open(true));
  EXPECT_EQ(link_.Port(), 3u);
  EXPECT_TRUE(link_.Serial().IsOpen());
  auto progress = ui_.ProgressCalls();
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].id, ProgressTextId::kSearchingDevice);
  EXPECT_EQ(progress[0].percent, 70);
  int code = -1;
  EXPECT_TRUE(link_.ReadSelfTest(code));
  EXPECT_EQ(code, 0);
}

// Nobody answers anywhere.
class SilentSearchTest : public SimLinkFixture {
 protected:
  SilentSearchTest() : SimLinkFixture({}, 1, Line::kPseudoTerminal) {
    device_.SetFailure(-1, sim::SimFailure::kSilent);
  }
};

TEST_F(SilentSearchTest, AsksWhetherToSearchAgainUntilTheAnswerIsNo) {
  ui_.QueueAnswers({MessageResult::kYes, MessageResult::kNo});
  unsigned port = 1;
  EXPECT_FALSE(link_.SearchDevice(port));
  EXPECT_EQ(port, 1u);
  auto messages = ui_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& message : messages) {
    EXPECT_EQ(message.id, MessageId::kSearchAgain);
    EXPECT_EQ(message.tone, Tone::kQuestion);
    EXPECT_EQ(message.buttons, ButtonSet::kYesNo);
  }
  EXPECT_EQ(device_.SendsReceived(0x09), 6);  // COM3, three sends in each round
}

TEST_F(SilentSearchTest, OpenFailsWithPortExceptionOne) {
  ui_.QueueAnswers({MessageResult::kNo});
  EXPECT_EQ(OpenFailure(link_).Code(), CPortException::kOpenFailed);
  EXPECT_FALSE(link_.Serial().IsOpen());
}

// Why no port could be used reaches the user through the failure of Open.
struct FailureCase {
  const char* name;
  unsigned configured;
  unsigned plainFile;  // a COM number linked to a file that is no serial port; 0: none
  const char* detail;  // expected in the failure's detail ("" : the file's path)
};

class SearchFailureTest : public SimLinkFixture, public ::testing::WithParamInterface<FailureCase> {
 protected:
  SearchFailureTest() : SimLinkFixture({}, GetParam().configured, Line::kPseudoTerminal) {
    device_.SetFailure(-1, sim::SimFailure::kSilent);
    plainFile_ = pty_.DevDir() + "/notaport";
    std::FILE* file = std::fopen(plainFile_.c_str(), "w");
    if (file) std::fclose(file);
    if (GetParam().plainFile != 0) pty_.LinkAlso(GetParam().plainFile, plainFile_);
  }
  std::string plainFile_;
};

TEST_P(SearchFailureTest, OpenNamesWhyNoPortCouldBeUsed) {
  ui_.QueueAnswers({MessageResult::kNo});
  CPortException failure = OpenFailure(link_);
  EXPECT_EQ(failure.Code(), CPortException::kOpenFailed);
  std::string expected = *GetParam().detail ? GetParam().detail : plainFile_;
  EXPECT_NE(failure.Detail().find(expected), std::string::npos) << failure.Detail();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFailureTest,
    ::testing::Values(FailureCase{"ConfiguredPortIsNoSerialPort", 1, 1, ""},
                      // A device that is there but unusable says more than a free number.
                      FailureCase{"OtherPortIsNoSerialPort", 5, 2, ""},
                      FailureCase{"ConfiguredNumberUnassigned", 5, 0, "COM5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumo
