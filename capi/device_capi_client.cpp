/*
 * Takes the client of the maker's ISDN controller through its states and carries device frames
 * while the last one holds. The normal order is ForbidAutoDisable, TransparentOpen,
 * TransparentSend, TransparentClose, PermitAutoDisable; requests test the shared state before they
 * send. They go out through PutMessage, where 0 means success, and OnManufacturerConf takes the
 * result out of a manufacturer confirmation. Data indications are answered first, then unpacked
 * for OnTransparentData.
 */
#include "capi/device_capi_client.h"

#include <algorithm>

#include "capi/required_manufacturer.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace lumo {

namespace {
constexpr Clock::Duration kAfterAutoDisableChange{2000};
constexpr Clock::Duration kAfterDisable{1000};
// A confirmation of function 97 or 98 without its result word counts as failed.
constexpr int kMissingResult = 0xFFFF;

std::uint32_t Tick() {
  return GetClock().TickCount();
}

// A manufacturer message of the maker to controller 1, without data.
CapiMessage MakerMessage(std::uint8_t subcommand, std::uint32_t function,
                         std::uint16_t messageNumber) {
  CapiMessage message;
  message.command = capi::kManufacturer;
  message.subcommand = subcommand;
  message.messageNumber = messageNumber;
  message.address = DeviceCapiClient::kController;
  message.manuId = kMakerManuId;
  message.manuClass = DeviceCapiClient::kClass;
  message.function = function;
  return message;
}

// Low byte first: the bytes 02 10 give 0x1002. With fewer than two bytes the result is nonzero, so
// callers testing for 0 see a failure.
int ResultWord(const std::vector<std::uint8_t>& manuData) {
  if (manuData.size() < 2) return kMissingResult;
  return manuData[0] | manuData[1] << 8;
}
}  // namespace

// Done here because this class's overrides and frameMutex_ still exist; once the base destructor
// runs, a virtual call no longer reaches them.
DeviceCapiClient::~DeviceCapiClient() {
  ShutdownForced();
}

std::string DeviceCapiClient::RequiredManufacturer() const {
  return kRequiredManufacturer;
}

// A new LISTEN replaces the mask of the one before, so a mask of 0 withdraws what
// kAutoDisableCipMask set.
int DeviceCapiClient::Listen(std::uint32_t cipMask) {
  CapiMessage listen;
  listen.command = capi::kListen;
  listen.subcommand = capi::kReq;
  listen.messageNumber = NextMessageNumber();
  listen.address = kController;
  listen.infoMask = 0;
  listen.cipMask = cipMask;
  listen.cipMask2 = 0;
  return PutMessage(listen, kConfirmationTimeoutMs);
}

// The data is the operation word, low byte first, then with withBlock a length byte and the block:
// an open is 01 00 00, a disable only 00 00. The length has a single byte, so blockLength must not
// exceed 255; the chunks of TransparentSend stay at 127 or less.
int DeviceCapiClient::Manufacturer(std::uint32_t function, std::uint16_t operation,
                                   const std::uint8_t* block, std::size_t blockLength,
                                   bool withBlock, std::uint16_t messageNumber) {
  CapiMessage request = MakerMessage(capi::kReq, function, messageNumber);
  request.manuData = {static_cast<std::uint8_t>(operation & 0xFF),
                      static_cast<std::uint8_t>(operation >> 8)};
  if (withBlock) {
    request.manuData.push_back(static_cast<std::uint8_t>(blockLength));
    request.manuData.insert(request.manuData.end(), block, block + blockLength);
  }
  return PutMessage(request, kConfirmationTimeoutMs);
}

bool DeviceCapiClient::ForbidAutoDisable() {
  if (State() != CapiState::kReady || disableCount_.load() != 0) return false;
  Trace("CAPI-request putting. msg: forbid auto disable, CIP mask: 0x400, time: %d.\n", Tick());
  const bool done = Listen(kAutoDisableCipMask) == 0;
  if (done) SetState(CapiState::kAutoDisableForbidden);
  // The pause follows a failed LISTEN too, so the caller is held up in both cases.
  GetClock().SleepFor(kAfterAutoDisableChange);
  return done;
}

// An open transparent channel must be closed first, since only kAutoDisableForbidden is accepted.
// After a failure the state is unchanged and the call can be repeated.
bool DeviceCapiClient::PermitAutoDisable() {
  if (State() != CapiState::kAutoDisableForbidden || disableCount_.load() != 0) return false;
  Trace("CAPI-request putting. msg: permit auto disable, CIP mask: 0, time: %d.\n", Tick());
  const bool done = Listen(0) == 0;
  if (done) SetState(CapiState::kReady);
  return done;
}

bool DeviceCapiClient::PermitAutoDisableForced() {
  // Without a registered application and its receive thread there is nothing
  // to permit; kReady would then claim a client that does not exist.
  if (disableCount_.load() != 0 || State() < CapiState::kReady) return false;
  Trace("CAPI-request putting. msg: permit auto disable force, CIP mask: 0, time: %d.\n", Tick());
  const bool done = Listen(0) == 0;
  // Set whether or not the LISTEN succeeded; only the return value tells of a failure.
  SetState(CapiState::kReady);
  return done;
}

// The state stays kReady and the counter alone records the disable. Two successful calls bring it
// to 2, and then two successful CapiEnable calls are needed before ForbidAutoDisable sends again.
bool DeviceCapiClient::CapiDisable() {
  if (State() != CapiState::kReady) return false;
  const std::uint16_t number = NextMessageNumber();
  Trace("CAPI-request putting. msg: %d, cmd: disable, time: %d.\n", number, Tick());
  const bool done = Manufacturer(kDisableFunction, kOpDisable, nullptr, 0, false, number) == 0;
  if (done) ++disableCount_;
  GetClock().SleepFor(kAfterDisable);
  return done;
}

bool DeviceCapiClient::CapiEnable() {
  if (State() != CapiState::kReady || disableCount_.load() == 0) return false;
  const std::uint16_t number = NextMessageNumber();
  Trace("CAPI-request putting. msg: %d, cmd: enable, time: %d.\n", number, Tick());
  const bool done = Manufacturer(kDisableFunction, kOpEnable, nullptr, 0, false, number) == 0;
  if (done) --disableCount_;
  return done;
}

// False has two meanings: the conditions did not hold, nothing was sent and the state is
// unchanged, or the request failed and the state is kTransparentOpen. In the second case
// TransparentClose must succeed before another open gets past the check.
bool DeviceCapiClient::TransparentOpen() {
  if (State() != CapiState::kAutoDisableForbidden || disableCount_.load() != 0) return false;
  const std::uint16_t number = NextMessageNumber();
  Trace("CAPI-request putting. msg: %d, cmd: open, time: %d.\n", number, Tick());
  const int result = Manufacturer(kTransparentFunction, kOpOpen, nullptr, 0, true, number);
  // The controller may have opened the channel even when it reports an error;
  // the caller closes it before trying again.
  SetState(CapiState::kTransparentOpen);
  return result == 0;
}

// A failed close leaves kTransparentOpen in place, so it can be tried again.
bool DeviceCapiClient::TransparentClose() {
  if (State() != CapiState::kTransparentOpen || disableCount_.load() != 0) return false;
  const std::uint16_t number = NextMessageNumber();
  Trace("CAPI-request putting. msg: %d, cmd: close, time: %d.\n", number, Tick());
  const bool done = Manufacturer(kTransparentFunction, kOpClose, nullptr, 0, true, number) == 0;
  if (done) SetState(CapiState::kAutoDisableForbidden);
  return done;
}

// Cuts the frame into requests with a message number each: 300 bytes go out as 127, 127 and 46.
// When a chunk fails, the ones before it have already been sent.
int DeviceCapiClient::TransparentSend(const std::uint8_t* frame, std::size_t length) {
  if (State() != CapiState::kTransparentOpen || disableCount_.load() != 0 || length == 0 || !frame)
    return 0;
  // Used for the trace only; chunks after the first are logged with the same value.
  const int frameCommand = length > 2 ? frame[2] : 0;
  std::lock_guard lock(frameMutex_);
  for (std::size_t offset = 0; offset < length; offset += kMaxChunk) {
    const std::size_t chunk = std::min(kMaxChunk, length - offset);
    const std::uint16_t number = NextMessageNumber();
    Trace("CAPI-request putting. msg: %d, cmd: %02X, time: %d.\n", number, frameCommand, Tick());
    const int result =
        Manufacturer(kTransparentFunction, kOpDataToDevice, frame + offset, chunk, true, number);
    if (result != 0) return result;
  }
  return 0;
}

// Carries the indication's message number, by which CAPI pairs a response with its indication. A
// response gets no confirmation, so there is nothing to wait for.
void DeviceCapiClient::ManufacturerResponse(std::uint16_t messageNumber) {
  const CapiMessage response = MakerMessage(capi::kResp, kTransparentFunction, messageNumber);
  Trace("CAPI-response putting. msg: %d, rc: 0000, time: %d.\n", messageNumber, Tick());
  PutMessage(response, 0);
}

int DeviceCapiClient::OnManufacturerConf(const CapiMessage& message, CapiOutcome* outcome) {
  if (message.manuClass != kClass) return -1;
  outcome->code = message.manuId;
  outcome->data.clear();
  // Both functions carry their result as the first word of the manufacturer
  // data (the layout has no Info parameter of its own).
  const int result = ResultWord(message.manuData);
  if (message.function == kTransparentFunction) {
    Trace("CAPI-confirmation received. msg: %d, rc: %04X, time: %d.\n", message.messageNumber,
          result, Tick());
    return result;
  }
  if (message.function == kDisableFunction) return result;
  return -1;
}

int DeviceCapiClient::OnManufacturerInd(const CapiMessage& message, CapiOutcome*) {
  if (message.manuClass != kClass || message.function != kTransparentFunction) return -1;
  // Answered before the content is checked, so an indication refused below still gets its
  // response.
  ManufacturerResponse(message.messageNumber);
  const std::vector<std::uint8_t>& data = message.manuData;
  // Operation word and length byte make three bytes the minimum; this also keeps data.size() - 3
  // below from wrapping around.
  if (data.size() < 3 || (data[0] | data[1] << 8) != kOpDataFromDevice) return -1;
  const std::size_t blockLength = data[2];
  if (blockLength > data.size() - 3) {
    Trace("CAPI-indication refused. msg: %d, block of %zu bytes in %zu.\n", message.messageNumber,
          blockLength, data.size() - 3);
    return -1;
  }
  // From the data 04 00 02 AA BB the block is AA BB; bytes beyond the stated length are ignored.
  const std::vector<std::uint8_t> block(data.begin() + 3, data.begin() + 3 + blockLength);
  Trace("CAPI-indication received. msg: %d, cmd: %02X, time: %d.\n", message.messageNumber,
        block.size() > 2 ? block[2] : 0, Tick());
  return OnTransparentData(block.data(), block.size());
}

}  // namespace lumo
