#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "capi/capi_connection_table.h"
#include "capi/capi_library.h"
#include "capi/capi_message.h"
#include "capi/capi_state.h"
#include "platform/manual_reset_event.h"

namespace lumo {

// What a handler of a received message publishes besides its result.
struct CapiOutcome {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> data;
};

// The generic CAPI 2.0 client: loads the library, registers one application,
// runs the receive thread that hands each message to the handlers below, and
// sends messages, optionally waiting for the result the receive thread
// publishes for the answer (one result slot: lock + manual-reset event).
//
// States (CapiState): library not loaded, loaded, application registered,
// receive thread running (ready); derived classes add the states above.
//
// Handlers run on the receive thread. A handler result of -1 publishes nothing.
// The most-derived class must call ShutdownForced in its destructor, so that
// the receive thread ends before the handlers go away.
class CapiClient {
 public:
  // Registration parameters: logical connections, B3 data blocks, bytes per block.
  static constexpr unsigned kMaxLogicalConnections = 2;
  static constexpr unsigned kMaxBDataBlocks = 5;
  static constexpr unsigned kMaxBDataLength = 2000;
  static constexpr std::size_t kManufacturerBufferSize = 64;
  static constexpr std::size_t kProfileBufferSize = 64;

  enum PutResult : int { kPutFailed = -3, kPutRefused = -2, kNoResult = -1, kSentNoWait = 0 };

  CapiClient();
  virtual ~CapiClient();
  CapiClient(const CapiClient&) = delete;
  CapiClient& operator=(const CapiClient&) = delete;

  // Loads the library, checks that a controller is there, registers, checks
  // the manufacturer text and starts the receive thread. On failure everything
  // done is undone. Throws CCapiException 1 when the abort signal cannot be made.
  bool Init(std::uint32_t* applicationId);
  // Steps down from the current state to kNotLoaded; the states above kReady
  // are left as they are and count as success.
  bool Shutdown();
  // Like Shutdown, treating the states above kReady like kReady; success only
  // when kNotLoaded is reached.
  bool ShutdownForced();
  // In kNotLoaded only: loads the library (kLoaded), asks whether it is
  // installed with at least one controller, and unloads it again.
  // False when it cannot run or the library does not unload; *found tells
  // whether a controller answered.
  bool ProbeController(bool* found);

  // Encodes and sends the message (the application id is filled in). With a
  // time-out (ms) it waits for the result published for the confirmation of
  // this message. Returns kPutFailed (error in LastPutError), kPutRefused
  // (BeforePut said no), kSentNoWait, kNoResult, or the published result.
  // Calls that wait are serialised: the client has one result slot.
  int PutMessage(const CapiMessage& message, int timeoutMs);

  CapiState State() const { return state_.load(); }
  std::uint32_t ApplicationId() const { return applicationId_.load(); }
  std::uint16_t LastPutError() const { return lastPutError_.load(); }
  const CapiConnectionTable& Connections() const { return connections_; }
  // How often the connection handling signalled each event.
  unsigned ConnectedCount() const { return connectedCount_.load(); }
  unsigned B3ConnectedCount() const { return b3ConnectedCount_.load(); }
  unsigned B3DisconnectedCount() const { return b3DisconnectedCount_.load(); }
  unsigned DisconnectedCount() const { return disconnectedCount_.load(); }

 protected:
  // The number a request the client starts carries: the low 16 bits of the
  // tick count, or the previous request's number plus one when the tick count
  // has not moved past it. So the numbers of the last 32767 requests, from any
  // thread, all differ, and a late confirmation is never taken for a newer one.
  std::uint16_t NextMessageNumber();
  void SetState(CapiState state) { state_.store(state); }

  // Slot 0: the manufacturer text the controller must report ("" = any).
  virtual std::string RequiredManufacturer() const { return std::string(); }
  // Slots 1, 2 and 5: dispatch.
  virtual int OnConfirmation(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnIndication(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnMessage(const CapiMessage& message, CapiOutcome* outcome);
  // Slot 4: called while the queue is empty; 0 stops the calls until the next message.
  virtual int OnIdle(unsigned /*idleCount*/) { return 0; }
  // Slots 6 to 9.
  virtual bool BeforePut(const CapiMessage& /*message*/) { return true; }
  virtual void AfterPut() {}
  virtual void OnGetMessageError(unsigned /*error*/) {}
  // false makes PutMessage wait for another result.
  virtual bool AcceptResult(int /*result*/, const CapiOutcome& /*outcome*/) { return true; }

  // Per message (slots 3, 10 to 33).
  virtual int OnAlertConf(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnConnectActiveInd(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnConnectB3ActiveInd(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnConnectB3Conf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnConnectB3Ind(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnConnectB3T90ActiveInd(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnConnectConf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnConnectInd(const CapiMessage& message, CapiOutcome* outcome);
  // Slot 17. The payload is the library's; its address and length are in the
  // message. The generic client does not touch it.
  virtual void OnB3Data(const CapiMessage& /*message*/, std::size_t /*connection*/) {}
  virtual int OnDataB3Conf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnDataB3Ind(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnDisconnectB3Conf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnDisconnectB3Ind(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnDisconnectConf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnDisconnectInd(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnFacilityConf(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnFacilityInd(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnInfoConf(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnInfoInd(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnListenConf(const CapiMessage& message, CapiOutcome* outcome);
  virtual int OnManufacturerConf(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnManufacturerInd(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnResetB3Conf(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnResetB3Ind(const CapiMessage&, CapiOutcome*) { return -1; }
  virtual int OnSelectBProtocolConf(const CapiMessage&, CapiOutcome*) { return -1; }

 private:
  struct Published {
    int result = -1;
    CapiOutcome outcome;
    std::uint8_t command = 0;
    std::uint8_t subcommand = 0;
    std::uint16_t messageNumber = 0;
  };

  bool LoadLibrary();
  bool UnloadLibrary();
  bool CheckController();
  bool ManufacturerMatches();
  void StartReceiving();
  bool StopReceiving();
  void ReceiveLoop();
  void HandleReceived(const std::uint8_t* bytes);
  // Waits up to 100 ms for a message or the abort signal.
  void WaitForTraffic();
  void Publish(int result, CapiOutcome outcome, const CapiMessage& message);
  int WaitForConfirmation(const CapiMessage& request, int timeoutMs);
  void Respond(CapiMessage response);
  // A request of the connection handling with default parameters, sent without waiting.
  void SendRequest(std::uint8_t command, std::uint32_t address);
  CapiMessage ResponseTo(const CapiMessage& indication) const;

  CapiLibrary library_;
  // Shared by the calls into the library, exclusive while it is loaded,
  // released or unloaded.
  std::shared_mutex libraryMutex_;
  std::atomic<CapiState> state_{CapiState::kNotLoaded};
  std::atomic<std::uint32_t> applicationId_{0};
  std::atomic<std::uint16_t> lastPutError_{0};
  std::atomic<std::uint16_t> lastMessageNumber_{0};

  std::mutex resultLock_;
  Published published_;
  ManualResetEvent resultEvent_;
  std::mutex waitingPutMutex_;  // one waiting PutMessage at a time

  int abortFd_ = -1;  // eventfd: ends the receive thread
  std::atomic<bool> abort_{false};
  std::thread receiveThread_;
  ManualResetEvent receiveEnded_;

  CapiConnectionTable connections_;
  std::atomic<unsigned> connectedCount_{0};
  std::atomic<unsigned> b3ConnectedCount_{0};
  std::atomic<unsigned> b3DisconnectedCount_{0};
  std::atomic<unsigned> disconnectedCount_{0};
};

}  // namespace lumo
