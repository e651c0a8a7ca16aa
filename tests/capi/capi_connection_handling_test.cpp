// The generic connection handling: an incoming call is accepted and answered
// step by step, and its record follows the call until it is gone.
#include <gtest/gtest.h>

#include <vector>

#include "capi/capi_client.h"

namespace lumo {
namespace {

// Every message the client would send is recorded instead of sent.
class RecordingClient final : public CapiClient {
 public:
  // The shutdown runs here and not in the base destructor because a virtual call made there would
  // no longer reach this class's BeforePut.
  ~RecordingClient() override { ShutdownForced(); }
  int Deliver(const CapiMessage& message, CapiOutcome* outcome) {
    return OnMessage(message, outcome);
  }
  std::vector<CapiMessage> sent;

 protected:
  // The copy is stored before the false that holds the message back, so the test can inspect
  // exactly what was about to go out.
  bool BeforePut(const CapiMessage& message) override {
    sent.push_back(message);
    return false;
  }
};

// Fields not set here keep the defaults of CapiMessage; a test adds the parameters that matter to
// its step.
CapiMessage Indication(std::uint8_t command, std::uint32_t address, std::uint16_t number) {
  CapiMessage message;
  message.command = command;
  message.subcommand = capi::kInd;
  message.address = address;
  message.messageNumber = number;
  return message;
}

TEST(CapiConnectionHandling, IncomingCallIsAcceptedAndFollowedToItsEnd) {
  constexpr std::uint32_t kPlci = 0x0101;
  // The low 16 bits of the NCCI are the PLCI (0x00010101 & 0xFFFF = 0x0101), which is how B3
  // messages lead to the record of their call.
  constexpr std::uint32_t kNcci = 0x00010101;
  RecordingClient client;

  struct Step {
    CapiMessage incoming;
    std::uint16_t answerNumber;  // the number of the response sent back
    int recordState;             // -1: no record any more
  };
  CapiMessage connect = Indication(capi::kConnect, kPlci, 11);
  connect.callingPartyNumber = {0x00, 0x80, '9', '1'};
  CapiMessage data = Indication(capi::kDataB3, kNcci, 15);
  data.dataHandle = 7;
  // The order is part of the test: one client handles all the steps, so each expected state builds
  // on the messages before it. The record goes through 1, 1, 3, 4, 4 and 2 and is gone after the
  // DISCONNECT indication.
  const Step steps[] = {
      {connect, 0, 1},  // CONNECT_RESP carries 0
      {Indication(capi::kConnectActive, kPlci, 12), 12, 1},
      {Indication(capi::kConnectB3, kNcci, 13), 13, 3},
      {Indication(capi::kConnectB3Active, kNcci, 14), 14, 4},
      {data, 15, 4},
      {Indication(capi::kDisconnectB3, kNcci, 16), 16, 2},
      {Indication(capi::kDisconnect, kPlci, 17), 17, -1},
  };
  for (const Step& step : steps) {
    // Without clearing, the answers of earlier steps would stay in front and the size check below
    // would fail from the second step on.
    client.sent.clear();
    CapiOutcome outcome;
    EXPECT_EQ(client.Deliver(step.incoming, &outcome), -1) << "indications publish nothing";
    ASSERT_EQ(client.sent.size(), 1u) << "command " << int(step.incoming.command);
    const CapiMessage& answer = client.sent.front();
    EXPECT_EQ(answer.command, step.incoming.command);
    EXPECT_EQ(answer.subcommand, capi::kResp);
    EXPECT_EQ(answer.messageNumber, step.answerNumber);
    EXPECT_EQ(answer.address, step.incoming.address);
    EXPECT_EQ(answer.reject, 0u) << "accepted";
    // A data response has to name the block it acknowledges, so the handle 7 of the indication
    // must come back.
    if (step.incoming.command == capi::kDataB3) {
      EXPECT_EQ(answer.dataHandle, 7u);
    }
    // The lookup uses the PLCI even after steps addressed by the NCCI, which shows that the B3
    // messages changed this same record and opened no separate one.
    const auto record = client.Connections().FindByPlci(kPlci);
    if (step.recordState < 0) {
      EXPECT_FALSE(record.has_value());
    } else {
      ASSERT_TRUE(record.has_value());
      EXPECT_EQ(record->state, step.recordState) << "command " << int(step.incoming.command);
      // The number arrived with the first indication alone; the later steps carry none and must
      // not wipe it.
      EXPECT_EQ(record->callingNumber, connect.callingPartyNumber);
    }
  }
  // Totals over all seven steps: the call went up and down once.
  EXPECT_EQ(client.B3ConnectedCount(), 1u);
  EXPECT_EQ(client.B3DisconnectedCount(), 1u);
  EXPECT_EQ(client.DisconnectedCount(), 1u);
  EXPECT_EQ(client.ConnectedCount(), 0u) << "only outgoing calls signal the connection";
}

TEST(CapiConnectionHandling, ConfirmationsPublishTheirInfo) {
  RecordingClient client;
  CapiMessage listen;
  listen.command = capi::kListen;
  listen.subcommand = capi::kConf;
  listen.address = 1;
  listen.info = 0x2002;
  CapiOutcome outcome;
  // The return value is the Info of the confirmation, and outcome.code carries the address it came
  // from, here controller 1.
  EXPECT_EQ(client.Deliver(listen, &outcome), 0x2002);
  EXPECT_EQ(outcome.code, 1u) << "the controller";

  // The copy keeps the subcommand, so this is a confirmation too. Its address is an NCCI, while
  // the disconnect request expected below goes to the PLCI in its low word: 0x00010101 becomes
  // 0x0101.
  CapiMessage failedB3 = listen;
  failedB3.command = capi::kConnectB3;
  failedB3.address = 0x00010101;
  failedB3.info = 0x3301;
  EXPECT_EQ(client.Deliver(failedB3, &outcome), 0x3301);
  // The list has not been cleared since the client was made, so a size of 1 also proves that the
  // listen confirmation sent nothing.
  ASSERT_EQ(client.sent.size(), 1u) << "a failed B3 connection ends the call";
  EXPECT_EQ(client.sent.front().command, capi::kDisconnect);
  EXPECT_EQ(client.sent.front().subcommand, capi::kReq);
  EXPECT_EQ(client.sent.front().address, 0x0101u);
}

}  // namespace
}  // namespace lumo
