/*
 * Runs one application on the CAPI library, from loading and registering it to receiving and
 * sending messages. Init climbs through the states of state_ and Shutdown steps back down. A
 * receive thread decodes each message and passes it to a handler, which answers indications and
 * updates the connection table. Results other than -1 are published to a caller of PutMessage that
 * waits for its confirmation. Handlers send without waiting, because they run on the very thread
 * that would deliver the answer.
 */
#include "capi/capi_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "capi/capi_exception.h"
#include "capi/capi_message_codec.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace lumo {

namespace {
constexpr Clock::Duration kReceiveThreadEndWait{2000};
constexpr Clock::Duration kEmptyQueueWait{100};
constexpr unsigned kProfileController = 0;  // controller 0: the number of controllers
// The controller the device sits behind; its manufacturer text is checked.
constexpr unsigned kDeviceController = 1;
// Info values of the confirmations below 0x100 report success (with a note).
constexpr std::uint32_t kFirstErrorInfo = 0x100;

// The handlers write these into the connection records. A successful outgoing call goes through 1,
// 3 and 4, then to 2 when its B3 connection ends; DISCONNECT_IND removes the record.
enum ConnectionState : int {
  kCallOffered = 1,
  kB3Disconnected = 2,
  kB3Connecting = 3,
  kB3Active = 4,
  kDisconnecting = 5,
  kDisconnected = 6,
};
}  // namespace

CapiClient::CapiClient() = default;

CapiClient::~CapiClient() {
  ShutdownForced();
}

// The number follows the tick count while that moves forward, and otherwise counts up by one.
// After 65530, ticks of 5 are 11 ahead across the wrap and are used. Ticks of 65500 would be 65506
// ahead, which is 0x8000 or more, so 65531 is taken.
std::uint16_t CapiClient::NextMessageNumber() {
  const auto fromTicks = static_cast<std::uint16_t>(GetClock().TickCount() & 0xFFFF);
  std::uint16_t previous = lastMessageNumber_.load();
  std::uint16_t number = 0;
  do {
    // Ahead of the previous number by less than half the range counts as "later".
    const auto ahead = static_cast<std::uint16_t>(fromTicks - previous);
    number = (ahead != 0 && ahead < 0x8000) ? fromTicks : static_cast<std::uint16_t>(previous + 1);
  } while (!lastMessageNumber_.compare_exchange_weak(previous, number));
  // When another thread changed the number meanwhile, the failed exchange reloaded previous and
  // the choice was made again, so two threads do not both take the same step.
  return number;
}

// Each state is stored as soon as its step succeeds, so Shutdown undoes exactly what was reached.
// Most failures return false with the steps undone; a failed eventfd throws after the same
// cleanup.
bool CapiClient::Init(std::uint32_t* applicationId) {
  if (state_.load() != CapiState::kNotLoaded) return false;
  if (!LoadLibrary()) return false;
  state_.store(CapiState::kLoaded);
  if (!CheckController()) {
    Shutdown();
    return false;
  }
  unsigned registered = 0;
  if (library_.Register(kMaxLogicalConnections, kMaxBDataBlocks, kMaxBDataLength, &registered) !=
      capi::kNoError) {
    Shutdown();
    return false;
  }
  // The id is stored before the next check because Shutdown releases the application by it.
  applicationId_.store(registered);
  state_.store(CapiState::kRegistered);
  if (!ManufacturerMatches()) {
    Shutdown();
    return false;
  }
  // The descriptor wakes the receive thread out of poll. It is non-blocking, so signalling cannot
  // hang.
  abortFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (abortFd_ < 0) {
    const int error = errno;
    Shutdown();  // leave no registered application behind the exception
    throw CCapiException(CCapiException::kAbortSignalFailed, error);
  }
  // Both signals may still be set from an earlier run and have to be cleared before the new thread
  // looks at them.
  abort_.store(false);
  receiveEnded_.Reset();
  try {
    StartReceiving();
  } catch (const std::system_error&) {
    // The state is still kRegistered here, so Shutdown skips StopReceiving and would leave this
    // descriptor open.
    close(abortFd_);
    abortFd_ = -1;
    Shutdown();
    return false;
  }
  if (applicationId) *applicationId = registered;
  state_.store(CapiState::kReady);
  return true;
}

bool CapiClient::CheckController() {
  if (library_.IsInstalled() != capi::kNoError) return false;
  unsigned char profile[kProfileBufferSize] = {};
  if (library_.GetProfile(kProfileController, profile) != capi::kNoError) return false;
  // The profile of controller 0 starts with the low byte of the controller count; zero means none
  // was found.
  return profile[0] != 0;
}

bool CapiClient::ManufacturerMatches() {
  const std::string required = RequiredManufacturer();
  // Without a required text, any manufacturer is accepted and the library is not asked.
  if (required.empty()) return true;
  unsigned char text[kManufacturerBufferSize] = {};
  if (!library_.GetManufacturer(kDeviceController, text)) return false;
  // strnlen stays within the buffer even if the library wrote no terminator. The whole text has to
  // match.
  const std::size_t length = strnlen(reinterpret_cast<const char*>(text), sizeof text);
  return std::string(reinterpret_cast<const char*>(text), length) == required;
}

// The steps run in reverse order of Init, and each one lowers the state only after it succeeded. A
// call that failed can therefore be repeated and resumes at the failed step. A state above kReady
// returns true with nothing undone; ShutdownForced covers that case.
bool CapiClient::Shutdown() {
  CapiState state = state_.load();
  if (state > CapiState::kReady) return true;
  if (state == CapiState::kReady) {
    if (!StopReceiving()) return false;
    state = CapiState::kRegistered;
    state_.store(state);
  }
  if (state == CapiState::kRegistered) {
    std::unique_lock lock(libraryMutex_);  // no put may be in the library meanwhile
    if (library_.Release(applicationId_.load()) != capi::kNoError) return false;
    applicationId_.store(0);
    // The records describe calls of the registration that has just ended.
    connections_.Clear();
    state = CapiState::kLoaded;
    state_.store(state);
  }
  // UnloadLibrary takes libraryMutex_ itself, so the lock of the block above has to be gone by
  // now.
  if (state == CapiState::kLoaded) {
    if (!UnloadLibrary()) return false;
    state_.store(CapiState::kNotLoaded);
  }
  return true;
}

bool CapiClient::ShutdownForced() {
  // Higher states are lowered to kReady, as Shutdown would otherwise return early and leave the
  // thread running.
  if (state_.load() >= CapiState::kReady) state_.store(CapiState::kReady);
  Shutdown();
  return state_.load() == CapiState::kNotLoaded;
}

// The return value says whether the probe ran, and found holds its answer. A library that cannot
// be loaded gives true with found false. False means the client is already in use or the library
// did not unload; in the latter case the state stays kLoaded for a later Shutdown.
bool CapiClient::ProbeController(bool* found) {
  *found = false;
  if (state_.load() != CapiState::kNotLoaded) return false;
  if (!LoadLibrary()) return true;
  state_.store(CapiState::kLoaded);
  *found = CheckController();
  if (!UnloadLibrary()) return false;
  state_.store(CapiState::kNotLoaded);
  return true;
}

bool CapiClient::LoadLibrary() {
  std::unique_lock lock(libraryMutex_);
  return library_.Load();
}

bool CapiClient::UnloadLibrary() {
  std::unique_lock lock(libraryMutex_);
  return library_.Unload();
}

void CapiClient::StartReceiving() {
  receiveThread_ = std::thread([this] { ReceiveLoop(); });
}

// This has to run on a thread other than the receive thread, which it joins. The flag is set
// before the descriptor is written, so the woken thread already sees it.
bool CapiClient::StopReceiving() {
  if (receiveThread_.joinable()) {
    abort_.store(true);
    const std::uint64_t one = 1;
    // The result is not needed: if the write failed, the thread would still see the flag once its
    // poll times out. Nothing reads the counter back, so the descriptor stays readable and later
    // polls return at once.
    [[maybe_unused]] ssize_t written = write(abortFd_, &one, sizeof one);
    if (!receiveEnded_.WaitFor(kReceiveThreadEndWait)) {
      // The thread uses this object: it must not outlive it, so wait on.
      Trace("CAPI RX-thread did not end in time, still waiting.\n");
    }
    receiveThread_.join();
  }
  // Closed only after the join, since the thread polls this descriptor until it ends.
  if (abortFd_ >= 0) close(abortFd_);
  abortFd_ = -1;
  return true;
}

// Takes messages until the queue is empty and then sleeps until traffic, abort or timeout. OnIdle
// is called once per empty round with a rising count. If it returns 0 at count 2, it has been
// called three times and then rests until a message or an error starts the count anew.
void CapiClient::ReceiveLoop() {
  unsigned idleCount = 0;
  bool idleCalls = true;
  while (!abort_.load()) {
    unsigned char* received = nullptr;
    const unsigned error = library_.GetMessage(applicationId_.load(), &received);
    // The abort may have come while the library was being asked; a message fetched then is no
    // longer handled.
    if (abort_.load()) break;
    if (error == capi::kNoError && received) {
      idleCount = 0;
      idleCalls = true;
      HandleReceived(received);
    } else if (error == capi::kReceiveQueueEmpty) {
      WaitForTraffic();
      if (abort_.load()) break;
      if (idleCalls && OnIdle(idleCount++) == 0) idleCalls = false;
    } else {
      idleCount = 0;
      idleCalls = true;
      OnGetMessageError(error);
      // A library that keeps failing must not make this thread spin.
      WaitForTraffic();
    }
  }
  // Set as the thread's last step, this ends the timed wait in StopReceiving so that the join is
  // short.
  receiveEnded_.Set();
}

void CapiClient::WaitForTraffic() {
  pollfd descriptors[2] = {{abortFd_, POLLIN, 0}, {-1, POLLIN, 0}};
  nfds_t count = 1;
  // Without a usable descriptor from the library, only the abort signal is polled, and the timeout
  // makes the loop look for messages about every 100 ms.
  const int messageFd = library_.FileNo(applicationId_.load());
  if (messageFd >= 0) {
    descriptors[1].fd = messageFd;
    count = 2;
  }
  const auto realWait = GetClock().ToReal(kEmptyQueueWait);
  // The result of poll does not matter, because the loop checks the flag and asks the library
  // again in either case.
  poll(descriptors, count, static_cast<int>(realWait.count()));
}

void CapiClient::HandleReceived(const std::uint8_t* bytes) {
  CapiMessage message;
  const std::size_t length = CapiMessageCodec::LengthField(bytes);
  const auto status = CapiMessageCodec::Decode(bytes, length, &message);
  if (status != CapiMessageCodec::DecodeStatus::kOk) {
    // Bytes 4 and 5 are traced only if the length field covers them. A refused message is dropped
    // without a response.
    Trace("CAPI message refused: command %02X/%02X, length %zu, reason %d.\n",
          length >= 6 ? bytes[4] : 0, length >= 6 ? bytes[5] : 0, length, static_cast<int>(status));
    return;
  }
  CapiOutcome outcome;
  const int result = OnMessage(message, &outcome);
  // A result of -1 means that no caller is waiting for this message.
  if (result != -1) Publish(result, std::move(outcome), message);
}

void CapiClient::Publish(int result, CapiOutcome outcome, const CapiMessage& message) {
  {
    // The record is complete before the event is set, so a woken caller does not read a
    // half-written result. There is a single slot, which holds the latest one.
    std::lock_guard lock(resultLock_);
    published_.result = result;
    published_.outcome = std::move(outcome);
    published_.command = message.command;
    published_.subcommand = message.subcommand;
    published_.messageNumber = message.messageNumber;
  }
  resultEvent_.Set();
}

// Returns kPutFailed with the reason in lastPutError_, kPutRefused if BeforePut objects,
// kSentNoWait if the timeout is not positive, and otherwise what WaitForConfirmation yields. A
// positive timeout must not be used on the receive thread, which would then wait for itself.
int CapiClient::PutMessage(const CapiMessage& message, int timeoutMs) {
  CapiMessage outgoing = message;
  outgoing.applId = static_cast<std::uint16_t>(applicationId_.load());
  std::uint8_t buffer[CapiMessageCodec::kBufferSize];
  if (CapiMessageCodec::Encode(outgoing, buffer, sizeof buffer) == 0) {
    lastPutError_.store(capi::kIllegalCommand);
    return kPutFailed;
  }
  if (!BeforePut(outgoing)) return kPutRefused;

  // Only waiting requests take this lock, one at a time, because they share the result slot. Puts
  // without a wait pass it by; if the receive thread had to queue here, the confirmation that
  // frees the lock could not arrive.
  std::unique_lock<std::mutex> waiting(waitingPutMutex_, std::defer_lock);
  if (timeoutMs > 0) {
    waiting.lock();
    // A confirmation left over from an earlier request must not answer this one.
    resultEvent_.Reset();
  }
  unsigned error = capi::kNotInstalled;
  {
    // Responses and acknowledgements come from other threads than the one
    // that loads and unloads the library.
    std::shared_lock lock(libraryMutex_);
    error = library_.PutMessage(outgoing.applId, buffer);
  }
  if (error != capi::kNoError) {
    lastPutError_.store(static_cast<std::uint16_t>(error));
    return kPutFailed;
  }
  AfterPut();
  if (timeoutMs <= 0) return kSentNoWait;
  return WaitForConfirmation(outgoing, timeoutMs);
}

// Takes published results until one matches the request and is accepted. The timeout starts anew
// for each wait: with 2000 ms and a foreign result after 1500, the call can last 3500.
int CapiClient::WaitForConfirmation(const CapiMessage& request, int timeoutMs) {
  for (;;) {
    if (!resultEvent_.WaitFor(Clock::Duration(timeoutMs))) return kNoResult;
    Published taken;
    {
      std::lock_guard lock(resultLock_);
      // Taking, emptying and resetting happen under one lock, so a result published afterwards
      // sets the event again and is not lost.
      taken = std::move(published_);
      published_ = Published{};
      resultEvent_.Reset();
    }
    // Type, command and message number all have to match, since confirmations of the handlers' own
    // requests come through the same slot.
    const bool answersRequest = taken.subcommand == capi::kConf &&
                                taken.command == request.command &&
                                taken.messageNumber == request.messageNumber;
    if (!answersRequest) {
      Trace("CAPI result of msg %d ignored, waiting for msg %d.\n", taken.messageNumber,
            request.messageNumber);
      continue;
    }
    // AcceptResult can turn down even a matching result, and the wait then goes on.
    if (AcceptResult(taken.result, taken.outcome)) return taken.result;
  }
}

// Manufacturer indications are picked out before the general dispatch. Messages that are neither
// confirmation nor indication give -1 and are not published.
int CapiClient::OnMessage(const CapiMessage& message, CapiOutcome* outcome) {
  switch (message.subcommand) {
    case capi::kConf:
      return OnConfirmation(message, outcome);
    case capi::kInd:
      if (message.command == capi::kManufacturer) return OnManufacturerInd(message, outcome);
      return OnIndication(message, outcome);
    default:
      return -1;
  }
}

int CapiClient::OnConfirmation(const CapiMessage& message, CapiOutcome* outcome) {
  // This is the default code for the caller; a handler may replace it, as OnListenConf does.
  outcome->code = message.CommandCode();
  outcome->data.clear();
  switch (message.command) {
    case capi::kAlert:
      return OnAlertConf(message, outcome);
    case capi::kConnectB3:
      return OnConnectB3Conf(message, outcome);
    case capi::kConnect:
      return OnConnectConf(message, outcome);
    case capi::kDataB3:
      return OnDataB3Conf(message, outcome);
    case capi::kDisconnectB3:
      return OnDisconnectB3Conf(message, outcome);
    case capi::kDisconnect:
      return OnDisconnectConf(message, outcome);
    case capi::kFacility:
      return OnFacilityConf(message, outcome);
    case capi::kInfo:
      return OnInfoConf(message, outcome);
    case capi::kListen:
      return OnListenConf(message, outcome);
    case capi::kManufacturer:
      return OnManufacturerConf(message, outcome);
    case capi::kResetB3:
      return OnResetB3Conf(message, outcome);
    case capi::kSelectBProtocol:
      return OnSelectBProtocolConf(message, outcome);
    default:
      // Confirmations without a handler of their own still deliver their info value to a waiting
      // caller.
      return static_cast<int>(message.info);
  }
}

int CapiClient::OnIndication(const CapiMessage& message, CapiOutcome* outcome) {
  switch (message.command) {
    case capi::kConnectActive:
      return OnConnectActiveInd(message, outcome);
    case capi::kConnectB3Active:
      return OnConnectB3ActiveInd(message, outcome);
    case capi::kConnectB3:
      return OnConnectB3Ind(message, outcome);
    case capi::kConnectB3T90Active:
      return OnConnectB3T90ActiveInd(message, outcome);
    case capi::kConnect:
      return OnConnectInd(message, outcome);
    case capi::kDataB3:
      return OnDataB3Ind(message, outcome);
    case capi::kDisconnectB3:
      return OnDisconnectB3Ind(message, outcome);
    case capi::kDisconnect:
      return OnDisconnectInd(message, outcome);
    case capi::kFacility:
      return OnFacilityInd(message, outcome);
    case capi::kInfo:
      return OnInfoInd(message, outcome);
    case capi::kManufacturer:
      return OnManufacturerInd(message, outcome);
    case capi::kResetB3:
      return OnResetB3Ind(message, outcome);
    default:
      return -1;
  }
}

// A response repeats the command, number and address of its indication, by which the library
// matches the two.
CapiMessage CapiClient::ResponseTo(const CapiMessage& indication) const {
  CapiMessage response;
  response.command = indication.command;
  response.subcommand = capi::kResp;
  response.messageNumber = indication.messageNumber;
  response.address = indication.address;
  return response;
}

void CapiClient::Respond(CapiMessage response) {
  // A timeout of 0 keeps the receive thread from waiting for itself.
  PutMessage(response, 0);
}

void CapiClient::SendRequest(std::uint8_t command, std::uint32_t address) {
  CapiMessage request;
  request.command = command;
  request.subcommand = capi::kReq;
  // The request gets a fresh number, and its confirmation arrives later through OnConfirmation.
  request.messageNumber = NextMessageNumber();
  request.address = address;
  PutMessage(request, 0);
}

// Generic connection handling: incoming calls are accepted.

int CapiClient::OnConnectInd(const CapiMessage& message, CapiOutcome*) {
  CapiConnection connection = connections_.FindOrCreate(message.address);
  connection.callingNumber = message.callingPartyNumber;
  CapiMessage response = ResponseTo(message);
  response.messageNumber = 0;  // CONNECT_RESP carries 0
  response.reject = 0;         // accept, default B protocols
  Respond(response);
  connection.state = kCallOffered;
  // The record was edited as a copy, so the changes count only once Update has written them back.
  connections_.Update(connection);
  return -1;
}

int CapiClient::OnConnectConf(const CapiMessage& message, CapiOutcome*) {
  // An outgoing call's CONNECT_REQ carries the index of its record.
  if (auto connection = connections_.At(message.messageNumber)) {
    // An info of 0x0001 still counts as success, while 0x2001 drops the record. The address of a
    // good confirmation supplies the PLCI by which later messages find it.
    if (message.info < kFirstErrorInfo) {
      connection->plci = message.address;
      connection->outgoing = true;
      connection->state = kCallOffered;
      connections_.Update(*connection);
    } else {
      connections_.Remove(connection->index);
    }
  }
  return static_cast<int>(message.info);
}

int CapiClient::OnConnectActiveInd(const CapiMessage& message, CapiOutcome*) {
  Respond(ResponseTo(message));
  auto connection = connections_.FindByPlci(message.address);
  // The side that placed the call opens the B3 connection; for an incoming call the handler only
  // responds and waits for CONNECT_B3_IND.
  if (connection && connection->outgoing) {
    ++connectedCount_;
    SendRequest(capi::kConnectB3, connection->plci);
  }
  return -1;
}

int CapiClient::OnConnectB3Ind(const CapiMessage& message, CapiOutcome*) {
  CapiMessage response = ResponseTo(message);
  response.reject = 0;
  Respond(response);
  if (auto connection = connections_.FindByNcci(message.address)) {
    connection->ncci = message.address;
    connection->state = kB3Connecting;
    connections_.Update(*connection);
  }
  return -1;
}

int CapiClient::OnConnectB3Conf(const CapiMessage& message, CapiOutcome*) {
  auto connection = connections_.FindByNcci(message.address);
  if (message.info >= kFirstErrorInfo) {
    // The low 16 bits of an NCCI are its PLCI, so 0x00010101 belongs to 0x0101. This ends the call
    // even when no record is found.
    SendRequest(capi::kDisconnect, connection ? connection->plci : (message.address & 0xFFFF));
  } else if (connection) {
    connection->ncci = message.address;
    connection->state = kB3Connecting;
    connections_.Update(*connection);
  }
  return static_cast<int>(message.info);
}

int CapiClient::OnConnectB3ActiveInd(const CapiMessage& message, CapiOutcome*) {
  Respond(ResponseTo(message));
  if (auto connection = connections_.FindByNcci(message.address)) {
    // From here on, outgoing no longer tells who placed the call but whether this side has to end
    // it. OnDisconnectB3Conf sets it again when this side closes the B3 connection.
    connection->outgoing = false;
    connection->state = kB3Active;
    connections_.Update(*connection);
  }
  ++b3ConnectedCount_;
  return -1;
}

int CapiClient::OnDataB3Ind(const CapiMessage& message, CapiOutcome*) {
  auto connection = connections_.FindByNcci(message.address);
  // The data is handed on before the response, which gives the block back to the library for
  // reuse. Index 0 stands for a connection without a record.
  OnB3Data(message, connection ? connection->index : 0);
  CapiMessage response = ResponseTo(message);
  // The handle tells the library which data block is released.
  response.dataHandle = message.dataHandle;
  Respond(response);
  return -1;
}

int CapiClient::OnDataB3Conf(const CapiMessage& message, CapiOutcome*) {
  return static_cast<int>(message.info);
}

int CapiClient::OnDisconnectB3Ind(const CapiMessage& message, CapiOutcome*) {
  Respond(ResponseTo(message));
  auto connection = connections_.FindByNcci(message.address);
  ++b3DisconnectedCount_;
  if (!connection) return -1;
  // The B3 connection is gone, but the call below it still exists and keeps its PLCI.
  connection->ncci = 0;
  connection->state = kB3Disconnected;
  connections_.Update(*connection);
  // The flag is set if this side closed the B3 connection or if it never became active on an
  // outgoing call. Otherwise the other side is left to end the call.
  if (connection->outgoing) SendRequest(capi::kDisconnect, connection->plci);
  return -1;
}

int CapiClient::OnDisconnectB3Conf(const CapiMessage& message, CapiOutcome*) {
  auto connection = connections_.FindByNcci(message.address);
  if (connection && message.info < kFirstErrorInfo) {
    // The confirmation only accepts the request; the flag makes the DISCONNECT_B3_IND that follows
    // end the whole call.
    connection->outgoing = true;
    connection->state = kDisconnecting;
    connections_.Update(*connection);
  }
  return static_cast<int>(message.info);
}

int CapiClient::OnDisconnectInd(const CapiMessage& message, CapiOutcome*) {
  Respond(ResponseTo(message));
  if (auto connection = connections_.FindByPlci(message.address)) {
    // This is the last message of a call, so its record can go once the response is out.
    connections_.Remove(connection->index);
  }
  ++disconnectedCount_;
  return -1;
}

int CapiClient::OnDisconnectConf(const CapiMessage& message, CapiOutcome*) {
  if (auto connection = connections_.FindByPlci(message.address)) {
    // The record stays in the table until DISCONNECT_IND arrives.
    connection->state = kDisconnected;
    connections_.Update(*connection);
  }
  return static_cast<int>(message.info);
}

int CapiClient::OnListenConf(const CapiMessage& message, CapiOutcome* outcome) {
  // LISTEN concerns a controller rather than a call, so the caller gets the address from the
  // confirmation instead of the command code.
  outcome->code = message.address;
  return static_cast<int>(message.info);
}

}  // namespace lumo
