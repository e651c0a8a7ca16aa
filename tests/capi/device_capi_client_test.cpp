// The device's CAPI requests against the simulated controller.
#include "capi/device_capi_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capi/capi_library.h"
#include "capi/required_manufacturer.h"
#include "device_link/frame_codec.h"
#include "platform/clock.h"
#include "sim/capi_controller/sim_controller.h"
#include "tests/support/sim_controller_library.h"

namespace lumo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The client with its message handling in reach, recording the frame bytes
// that data indications deliver.
class TestClient final : public DeviceCapiClient {
 public:
  // Shuts down while the mutex, the buffer and the override of OnTransparentData still exist. Once
  // this destructor has finished, a virtual call made by the base class would no longer reach the
  // override.
  ~TestClient() override { ShutdownForced(); }

  using DeviceCapiClient::NextMessageNumber;
  // Hands one message straight to the client's handler, as if the controller had sent it, and
  // returns what the handler makes of it. In the tests below that is the result word of a maker's
  // confirmation, 0xFFFF for a confirmation without that word, or -1 for a message that answers no
  // request.
  int Deliver(const CapiMessage& message) {
    CapiOutcome outcome;
    return OnMessage(message, &outcome);
  }
  // Returns a copy taken under the lock, so a caller can walk through the bytes while further
  // indications are appended.
  Bytes Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 protected:
  // Blocks are appended and the buffer is not cleared between them. A test that wants the bytes of
  // one message has to remember the size before it and compare what follows.
  int OnTransparentData(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), data, data + length);
    return -1;
  }

 private:
  std::mutex mutex_;
  Bytes received_;
};

// Time elapsed on the clock that ScopedClock installed, not on the wall. The client waits by the
// same clock, so limits such as 2000 hold whatever the scale of the ScaledClock is.
long long LogicalMs(Clock::TimePoint since) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - since).count();
}

class DeviceCapiClientTest : public ::testing::Test {
 protected:
  // Brings the client to kReady, kAutoDisableForbidden or kTransparentOpen.
  void Reach(CapiState state) {
    // Starts at 0 so that the check below proves Init wrote an id. An ASSERT in this helper leaves
    // only the helper: the calling test carries on after a failure.
    std::uint32_t application = 0;
    ASSERT_TRUE(client_.Init(&application));
    ASSERT_NE(application, 0u);
    // Relies on the order of the enumerators: kTransparentOpen is also past kAutoDisableForbidden,
    // so asking for it runs both steps. The order of the steps matters too, as TransparentOpen is
    // refused in kReady.
    if (state >= CapiState::kAutoDisableForbidden) {
      ASSERT_TRUE(client_.ForbidAutoDisable());
    }
    if (state >= CapiState::kTransparentOpen) {
      ASSERT_TRUE(client_.TransparentOpen());
    }
    ASSERT_EQ(client_.State(), state);
  }

  // The order of these members counts. They are destroyed from the last to the first, so the
  // client shuts down while the simulated controller, the installed clock and the clock itself are
  // still there.
  ScaledClock clock_{50};
  ScopedClock scopedClock_{clock_};
  test::SimControllerLibrary sim_{&clock_};
  TestClient client_;
};

// One client goes through all the cases, so a failed Init must also leave it fit for the next
// Init. Each case checks the state, the id and the controller's own count of registered
// applications.
TEST_F(DeviceCapiClientTest, InitRefusesAnyControllerButTheMakersAndUndoesEverything) {
  struct Case {
    const char* name;
    std::function<void(test::SimControllerLibrary&)> fault;
  };
  const Case cases[] = {
      {"library missing", [](auto&) { CapiLibrary::SetPath("/nonexistent/libcapi20-none.so"); }},
      {"driver not installed", [](auto& sim) { sim.Set("not_installed", 1); }},
      {"no controller", [](auto& sim) { sim.Set("no_controller", 1); }},
      {"manufacturer differs in one character",
       [](auto& sim) {
         // Flipping bit 0x20 of a letter changes its case, as 'a' (0x61) to 'A' (0x41), and keeps
         // the length. The comparison must therefore run to the last character and tell upper from
         // lower case.
         std::string text = kRequiredManufacturer;
         text.back() ^= 0x20;
         sim.SetManufacturer(text.c_str());
       }},
      {"manufacturer with more after it",
       [](auto& sim) { sim.SetManufacturer((std::string(kRequiredManufacturer) + " 2").c_str()); }},
  };
  for (const Case& c : cases) {
    // Reset comes before the fault, so that the fault of the previous case does not add to this
    // one.
    sim_.Reset();
    c.fault(sim_);
    std::uint32_t application = 99;
    EXPECT_FALSE(client_.Init(&application)) << c.name;
    EXPECT_EQ(client_.State(), CapiState::kNotLoaded) << c.name;
    EXPECT_EQ(client_.ApplicationId(), 0u) << c.name;
    EXPECT_EQ(sim_.Counter("applications"), 0) << c.name << ": nothing left registered";
    // The path is static and so shared by the whole process. The first case points it at a missing
    // file, which would make the later cases fail for the wrong reason if it stayed.
    CapiLibrary::SetPath(test::SimControllerLibrary::Path());
  }
}

// Shutdown returns true even though it ends nothing while the channel is open: the state and the
// registration both stay. The single release counted at the end belongs to ShutdownForced, which
// shows that the earlier Shutdown sent none.
TEST_F(DeviceCapiClientTest, ShutdownLeavesTheOpenModeWhileShutdownForcedEndsEverything) {
  Reach(CapiState::kTransparentOpen);
  EXPECT_TRUE(client_.Shutdown());
  EXPECT_EQ(client_.State(), CapiState::kTransparentOpen);
  EXPECT_EQ(sim_.Counter("applications"), 1);

  EXPECT_TRUE(client_.ShutdownForced());
  EXPECT_EQ(client_.State(), CapiState::kNotLoaded);
  EXPECT_EQ(client_.ApplicationId(), 0u);
  EXPECT_EQ(sim_.Counter("applications"), 0);
  EXPECT_EQ(sim_.Counter("releases"), 1);
}

TEST_F(DeviceCapiClientTest, AutoDisableFollowsTheListenCipMaskAndWaitsAfterForbidding) {
  Reach(CapiState::kReady);
  // Taken after Reach, so the time spent in Init does not count towards the 2000 ms that
  // ForbidAutoDisable must wait.
  const Clock::TimePoint start = GetClock().Now();
  ASSERT_TRUE(client_.ForbidAutoDisable());
  EXPECT_GE(LogicalMs(start), 2000);
  EXPECT_EQ(client_.State(), CapiState::kAutoDisableForbidden);
  EXPECT_EQ(sim_.Counter("auto_disable_forbidden"), 1);

  ASSERT_TRUE(client_.PermitAutoDisable());
  EXPECT_EQ(client_.State(), CapiState::kReady);
  EXPECT_EQ(sim_.Counter("auto_disable_forbidden"), 0);
  // One listen for forbidding and one for permitting. Init therefore sends none of its own.
  EXPECT_EQ(sim_.Counter("listens"), 2);
}

TEST_F(DeviceCapiClientTest, RequestsWhoseConditionFailsSendNothing) {
  struct Case {
    const char* name;
    CapiState state;
    std::function<bool(DeviceCapiClient&)> request;
  };
  const Case cases[] = {
      {"permit in state 3", CapiState::kReady, [](auto& c) { return c.PermitAutoDisable(); }},
      {"open in state 3", CapiState::kReady, [](auto& c) { return c.TransparentOpen(); }},
      {"close in state 4", CapiState::kAutoDisableForbidden,
       [](auto& c) { return c.TransparentClose(); }},
      {"enable without a disable", CapiState::kReady, [](auto& c) { return c.CapiEnable(); }},
      {"forbid in state 4", CapiState::kAutoDisableForbidden,
       [](auto& c) { return c.ForbidAutoDisable(); }},
      {"disable in state 4", CapiState::kAutoDisableForbidden,
       [](auto& c) { return c.CapiDisable(); }},
      {"data in state 4", CapiState::kAutoDisableForbidden,
       [](auto& c) {
         // The lambda gives false when TransparentSend returns 0. Without an open channel the
         // client returns the same 0 as for a frame that went out, so the data_requests counter is
         // what tells the two apart.
         const std::uint8_t frame[] = {0x7E, 0xFF, 0x09, 0x7E};
         return c.TransparentSend(frame, sizeof frame) != 0;
       }},
  };
  for (const Case& c : cases) {
    sim_.Reset();
    Reach(c.state);
    // Reach has already sent messages of its own, such as the listen on the way to state 4. The
    // sum is therefore compared with its value before the request and not with zero.
    const long messages = sim_.Counter("listens") + sim_.Counter("opens") + sim_.Counter("closes") +
                          sim_.Counter("enables") + sim_.Counter("disables") +
                          sim_.Counter("data_requests");
    EXPECT_FALSE(c.request(client_)) << c.name;
    EXPECT_EQ(client_.State(), c.state) << c.name;
    EXPECT_EQ(sim_.Counter("listens") + sim_.Counter("opens") + sim_.Counter("closes") +
                  sim_.Counter("enables") + sim_.Counter("disables") +
                  sim_.Counter("data_requests"),
              messages)
        << c.name;
    // The next Reach begins with Init, so the client has to be unloaded again first.
    client_.ShutdownForced();
  }
}

// The client and the controller each keep a count. Two disables bring both to 2, forbidding is
// refused while the client's count is above zero, and one enable takes the count back to 1, not to
// 0.
TEST_F(DeviceCapiClientTest, DisablesAreCountedAndUndoneOneAtATime) {
  Reach(CapiState::kReady);
  ASSERT_TRUE(client_.CapiDisable());
  ASSERT_TRUE(client_.CapiDisable());
  EXPECT_EQ(client_.DisableCount(), 2u);
  EXPECT_EQ(sim_.Counter("disable_count"), 2);
  EXPECT_FALSE(client_.ForbidAutoDisable()) << "refused while a disable is outstanding";

  ASSERT_TRUE(client_.CapiEnable());
  EXPECT_EQ(client_.DisableCount(), 1u);
  EXPECT_EQ(sim_.Counter("enables"), 1);
}

// 300 bytes go out as 127 + 127 + 46. ChunkSizes keeps growing over both sends: the second adds
// 127 and the failed 127 but no 46, and the failed chunk's code becomes the result of the whole
// send.
TEST_F(DeviceCapiClientTest, FrameGoesInChunksOf127AndAFailedChunkStopsTheRest) {
  Reach(CapiState::kTransparentOpen);
  const Bytes frame(300, 0x01);
  EXPECT_EQ(client_.TransparentSend(frame.data(), frame.size()), 0);
  EXPECT_EQ(sim_.ChunkSizes(), (std::vector<int>{127, 127, 46}));

  sim_.Set("fail_chunk", 2);
  EXPECT_EQ(client_.TransparentSend(frame.data(), frame.size()), sim::SimController::kChunkFailed);
  EXPECT_EQ(sim_.ChunkSizes(), (std::vector<int>{127, 127, 46, 127, 127}));
}

// The state moves on although the controller refused and has no channel open. Code must not take
// kTransparentOpen as proof of a working channel; the result of TransparentOpen tells that.
TEST_F(DeviceCapiClientTest, RefusedOpenStillCountsAsOpenMode) {
  Reach(CapiState::kAutoDisableForbidden);
  sim_.Set("refuse_open", 1);
  EXPECT_FALSE(client_.TransparentOpen());
  EXPECT_EQ(client_.State(), CapiState::kTransparentOpen);
  EXPECT_FALSE(sim_.TransparentOpen());
}

TEST_F(DeviceCapiClientTest, MissingConfirmationGivesNoResultAfterTheTimeOut) {
  Reach(CapiState::kAutoDisableForbidden);
  // Set after Reach, so that the requests leading to this state still get their confirmations.
  sim_.Set("silent_confirmations", 1);
  const Clock::TimePoint start = GetClock().Now();
  EXPECT_FALSE(client_.TransparentOpen());
  EXPECT_GE(LogicalMs(start), DeviceCapiClient::kConfirmationTimeoutMs);
}

// The result of a maker's confirmation is the first word of its data; one
// without that word, or of another class or function, answers nothing.
TEST_F(DeviceCapiClientTest, ManufacturerConfirmationsGiveTheirResultWord) {
  struct Case {
    const char* name;
    std::uint32_t manuClass;
    std::uint32_t function;
    Bytes data;
    int result;
  };
  // The result word is stored low byte first: {0x01, 0x30, 0x55} gives 0x3001, and the third byte
  // is ignored. Fewer than two bytes give 0xFFFF, a failure, while -1 means that the message is no
  // answer to these requests.
  const Case cases[] = {
      {"transparent channel success", 0, 97, {0, 0}, 0},
      {"transparent channel refused", 0, 97, {0x01, 0x30, 0x55}, 0x3001},
      {"disable success", 0, 98, {0, 0}, 0},
      {"no result word", 0, 97, {0x01}, 0xFFFF},
      {"empty data of a disable", 0, 98, {}, 0xFFFF},
      {"another class", 2, 97, {0, 0}, -1},
      {"another function", 0, 99, {0, 0}, -1},
  };
  for (const Case& c : cases) {
    // Init has not run and no request is waiting. The handler takes the result from the message
    // alone.
    CapiMessage confirmation;
    confirmation.command = capi::kManufacturer;
    confirmation.subcommand = capi::kConf;
    confirmation.address = 1;
    confirmation.manuId = kMakerManuId;
    confirmation.manuClass = c.manuClass;
    confirmation.function = c.function;
    confirmation.manuData = c.data;
    EXPECT_EQ(client_.Deliver(confirmation), c.result) << c.name;
  }
}

// Indications of the transparent channel: every one of them is answered, only
// a well-formed data block is passed on.
TEST_F(DeviceCapiClientTest, ManufacturerIndicationsAreAnsweredAndOnlyDataPassedOn) {
  Reach(CapiState::kTransparentOpen);
  struct Case {
    const char* name;
    std::uint32_t manuClass;
    std::uint32_t function;
    Bytes data;
    long responses;
    Bytes passedOn;
  };
  // The data holds the operation as a word with the low byte first, then a length byte, then the
  // block. {4, 0, 3, ...} is operation 4 with three bytes. A length of 9 with one byte behind it
  // passes nothing on but is still answered; another class or function gets no response.
  const Case cases[] = {
      {"data block", 0, 97, {4, 0, 3, 0x7E, 0xFF, 0x7E}, 1, {0x7E, 0xFF, 0x7E}},
      {"operation 2", 0, 97, {2, 0, 0}, 1, {}},
      {"block longer than the data", 0, 97, {4, 0, 9, 0x7E}, 1, {}},
      {"no operation", 0, 97, {}, 1, {}},
      {"another class", 1, 97, {4, 0, 1, 0x7E}, 0, {}},
      {"function 98", 0, 98, {4, 0, 1, 0x7E}, 0, {}},
  };
  std::uint16_t number = 500;
  for (const Case& c : cases) {
    const long responsesBefore = sim_.Counter("responses");
    const std::size_t receivedBefore = client_.Received().size();
    CapiMessage indication;
    indication.command = capi::kManufacturer;
    indication.subcommand = capi::kInd;
    indication.messageNumber = number++;
    indication.address = 1;
    indication.manuId = kMakerManuId;
    indication.manuClass = c.manuClass;
    indication.function = c.function;
    indication.manuData = c.data;
    EXPECT_EQ(client_.Deliver(indication), -1) << c.name;
    EXPECT_EQ(sim_.Counter("responses") - responsesBefore, c.responses) << c.name;
    const Bytes received = client_.Received();
    EXPECT_EQ(Bytes(received.begin() + receivedBefore, received.end()), c.passedOn) << c.name;
  }
}

// A frame sent from a second thread (an acknowledgement from the pipe reader)
// must not slip between the chunks of another frame.
TEST_F(DeviceCapiClientTest, FramesFromTwoThreadsReachTheDeviceWhole) {
  Reach(CapiState::kTransparentOpen);
  FrameCodec codec;
  codec.OpenChannel(0);
  auto frameOf = [&codec](std::uint8_t code, std::size_t dataLength) {
    // The bytes are copied out at once, because the pointer belongs to the codec and the next
    // BuildFrame may reuse what it points at.
    const Bytes data(dataLength, 0x01);
    const std::uint8_t* frame = nullptr;
    std::size_t length = 0;
    codec.BuildFrame(0xFF, code, data.data(), data.size(), &frame, &length);
    return Bytes(frame, frame + length);
  };
  // 290 bytes of data need at least three chunks of 127, which leaves gaps where the other
  // thread's short frame could slip in.
  const Bytes longFrame = frameOf(0x31, 290);
  const Bytes shortFrame = frameOf(0x32, 1);
  constexpr int kFrames = 8;
  std::atomic<int> failures{0};
  std::thread second([&] {
    for (int i = 0; i < kFrames; ++i) {
      failures += client_.TransparentSend(shortFrame.data(), shortFrame.size()) != 0;
    }
  });
  for (int i = 0; i < kFrames; ++i) {
    failures += client_.TransparentSend(longFrame.data(), longFrame.size()) != 0;
  }
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // The simulator counts frames by their code. If chunks of the two frames were mixed, the frames
  // would not arrive whole and these counts would fall short.
  EXPECT_EQ(sim_.FramesToDevice(0x31), kFrames);
  EXPECT_EQ(sim_.FramesToDevice(0x32), kFrames);
}

// The user-interface thread and the pipe reader start requests at the same
// time, many within one tick: no number may repeat, or a late confirmation
// could answer the wrong request.
TEST(DeviceCapiClientNumbers, RequestsFromTwoThreadsNeverShareANumber) {
  ScaledClock clock(50);
  ScopedClock scopedClock(clock);
  TestClient client;
  // Two times 5000 numbers fit well into the 65536 values of 16 bits, so a repeat cannot come from
  // the range running out. Sorting puts equal numbers side by side, where adjacent_find sees them.
  constexpr int kPerThread = 5000;
  std::vector<std::uint16_t> first(kPerThread);
  std::vector<std::uint16_t> second(kPerThread);
  std::thread other([&] {
    for (auto& number : second) number = client.NextMessageNumber();
  });
  for (auto& number : first) number = client.NextMessageNumber();
  other.join();
  std::vector<std::uint16_t> all(first);
  all.insert(all.end(), second.begin(), second.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace lumo
