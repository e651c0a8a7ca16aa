/*
 * Plays an ISDN controller behind the CAPI 2.0 calls, with a simulated telephone system attached.
 * PutMessage decodes an application's request, queues the confirmation and passes data blocks on
 * to the device; the device's output returns through OnDeviceOutput as indications. Before data
 * flows, a program must LISTEN with the auto-disable bit and open the transparent channel. mutex_
 * guards the applications and the channel state, and requests go to the device after it is
 * released, because the device calls back under its own output lock. A device restart makes the
 * registered applications invalid, and they have to register again.
 */
#include "sim/capi_controller/sim_controller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "capi/capi_message_codec.h"
#include "capi/device_capi_client.h"
#include "capi/required_manufacturer.h"
#include "platform/serial/com_port_map.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"

namespace lumo::sim {

namespace {
constexpr const char* kSettingsVariable = "LUMO_CAPI_SIM";
constexpr std::size_t kTextSize = 64;
// Replies carry the request's code with 0x40 added: 0x90 becomes 0xD0 and 0x91 becomes 0xD1.
constexpr std::uint8_t kResetReply = 0x90 | 0x40;
constexpr std::uint8_t kUpdateBlockReply = 0x91 | 0x40;
constexpr std::size_t kMaxBlock = DeviceCapiClient::kMaxChunk;

using Op = DeviceCapiClient::Operation;

// Reads the operation, low byte first. The data must hold at least two bytes, which
// HandleManufacturer checks.
std::uint16_t OperationOf(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint16_t>(data[0] | data[1] << 8);
}

void SignalReadable(int eventFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(eventFd, &one, sizeof one);
}

// One read sets the eventfd's counter to 0 however many signals came before, and with the counter
// already at 0 the non-blocking descriptor returns at once.
void Drain(int eventFd) {
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t got = read(eventFd, &value, sizeof value);
}

void PutWord(unsigned char* buffer, std::size_t offset, unsigned value) {
  buffer[offset] = value & 0xFF;
  buffer[offset + 1] = (value >> 8) & 0xFF;
}

// Low word first: 0x00010003 is stored as 03 00 01 00.
void PutDword(unsigned char* buffer, std::size_t offset, unsigned value) {
  PutWord(buffer, offset, value & 0xFFFF);
  PutWord(buffer, offset + 2, value >> 16);
}
}  // namespace

// The library stays loaded to the end of the process, when its statics go in
// the reverse order of their making: the system clock is made before the
// controller, so that it outlives the device threads the controller ends
// (a test's clock may be installed meanwhile: it stays installed).
static void MakeSystemClockFirst() {
  Clock* installed = &GetClock();
  SetClock(nullptr);
  Clock* system = &GetClock();
  SetClock(installed == system ? nullptr : installed);
}

SimController& SimController::Instance() {
  // Function statics are made in this order on the first call and destroyed in reverse, so this
  // line has to stay above the controller.
  static const bool clockMade = (MakeSystemClockFirst(), true);
  static SimController controller;
  (void)clockMade;
  return controller;
}

SimController::SimController() {
  // Both decoders work on channel 0, which is opened before ResetAll connects a device whose
  // output is decoded on it.
  toDeviceDecoder_.OpenChannel(0);
  fromDeviceDecoder_.OpenChannel(0);
  ResetAll();
}

SimController::~SimController() {
  std::lock_guard lock(mutex_);
  DropApplicationsLocked();
}

// The serial line of the device while the CAPI lets go of it: a
// pseudo-terminal linked as COM com, the link removed again with it.
class SimController::SerialLine {
 public:
  SerialLine(sim::SimDevice& device, unsigned com)
      : simulator_(device),
        link_(std::filesystem::path(ComPortMap::DefaultLinksDir()) /
              ("com" + std::to_string(com))) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as a
    // link and may be replaced.
    const auto status = std::filesystem::symlink_status(link_, error);
    // An entry that is not a link is the user's: never replaced.
    if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status)) return;
    made_ = ComPortMap::Link(ComPortMap::DefaultLinksDir(), com, simulator_.SlavePath());
  }
  ~SerialLine() {
    std::error_code error;
    // The link is removed only while it still points to this pseudo-terminal; the port may have
    // been linked elsewhere since.
    if (made_ && std::filesystem::read_symlink(link_, error) == simulator_.SlavePath())
      std::filesystem::remove(link_, error);
  }

 private:
  sim::PtySimulator simulator_;
  std::filesystem::path link_;
  bool made_ = false;
};

// Moves the device's output from OnDeviceOutput to the pseudo-terminal until ToController brings
// it back. A device already on a serial line stays there.
void SimController::ToSerialPort(unsigned com) {
  std::lock_guard serial(serialMutex_);
  if (serial_ || !device_) return;
  serial_ = std::make_unique<SerialLine>(*device_, com);
}

void SimController::ToController() {
  std::lock_guard serial(serialMutex_);
  if (!serial_) return;
  serial_.reset();  // the pseudo-terminal lets go of the device's output
  device_->SetOutput(
      [this](const std::uint8_t* bytes, std::size_t length) { OnDeviceOutput(bytes, length); });
}

std::unique_ptr<sim::SimDevice> SimController::NewDevice() {
  // Connected before the lock is taken: the device calls back under its own
  // output lock, so its locks always come before this controller's.
  auto device = std::make_unique<sim::SimDevice>();
  device->SetOutput(
      [this](const std::uint8_t* bytes, std::size_t length) { OnDeviceOutput(bytes, length); });
  return device;
}

// The order matters: the serial line goes first, because it refers to the old device; then the
// state is cleared under the lock; then the old device ends and the new one is made without it.
// Settings start from their defaults, with LUMO_CAPI_SIM applied on top.
void SimController::ResetAll() {
  {
    std::lock_guard serial(serialMutex_);
    serial_.reset();
  }
  std::unique_ptr<sim::SimDevice> previous;
  {
    std::lock_guard lock(mutex_);
    DropApplicationsLocked();
    settings_ = SimControllerSettings{};
    if (const char* text = std::getenv(kSettingsVariable); text && *text) settings_.Parse(text);
    manufacturer_ = kRequiredManufacturer;
    // Ids start at 1, so a transparentOwner_ of 0 matches no application.
    nextApplicationId_ = 1;
    outstandingIndications_.clear();
    autoDisableForbidden_ = false;
    disableCount_ = 0;
    transparentOpen_ = false;
    transparentOwner_ = 0;
    reloading_ = false;
    counters_ = Counters{};
    chunkSizes_.clear();
    framesToDevice_.clear();
    previous = std::move(device_);
  }
  // The old device (and whatever threads it runs) ends outside the lock,
  // since it may still be delivering output.
  previous.reset();
  std::unique_ptr<sim::SimDevice> fresh = NewDevice();
  std::lock_guard lock(mutex_);
  if (settings_.capiUpdate) fresh->SetUpdateType("Capi");
  device_ = std::move(fresh);
}

void SimController::DropApplicationsLocked() {
  for (auto& [id, application] : applications_) {
    if (application.eventFd >= 0) close(application.eventFd);
  }
  applications_.clear();
}

// The flag stays set after a reload is over, so the clock decides. The flag in turn keeps
// reloadUntil_ from being used before a reload has set it.
bool SimController::ReloadingLocked() const {
  return reloading_ && GetClock().Now() < reloadUntil_;
}

unsigned SimController::IsInstalled() {
  std::lock_guard lock(mutex_);
  if (settings_.notInstalled || ReloadingLocked()) return capi::kNotInstalled;
  return capi::kNoError;
}

// Answers as if no driver were installed during a reload, so a program has to try again until the
// delay is over. The first three parameters, the limits for connections and data blocks, have no
// effect here.
unsigned SimController::Register(unsigned, unsigned, unsigned, unsigned* applicationId) {
  std::lock_guard lock(mutex_);
  if (settings_.notInstalled || ReloadingLocked()) return capi::kNotInstalled;
  if (!applicationId) return 0x1108;  // OS resource error: nowhere to put the id
  const int eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd < 0) return 0x1108;
  const unsigned id = nextApplicationId_++;
  applications_[id].eventFd = eventFd;
  ++counters_.registrations;
  *applicationId = id;
  return capi::kNoError;
}

// Also works for an application that a reload made invalid, since valid is not checked. The
// channel closes with its owner. The listen flag is one for the whole controller and is cleared
// when the last application leaves.
unsigned SimController::Release(unsigned applicationId) {
  std::lock_guard lock(mutex_);
  auto found = applications_.find(applicationId);
  if (found == applications_.end()) return kIllegalApplication;
  if (found->second.eventFd >= 0) close(found->second.eventFd);
  applications_.erase(found);
  if (transparentOwner_ == applicationId) {
    transparentOpen_ = false;
    transparentOwner_ = 0;
  }
  // The LISTEN of an application ends with it.
  if (applications_.empty()) autoDisableForbidden_ = false;
  ++counters_.releases;
  return capi::kNoError;
}

// Needs mutex_ held. The message is encoded into a full-size buffer and cut to its length; one
// that cannot be encoded is dropped without a signal.
void SimController::Enqueue(unsigned applicationId, Application& application,
                            const CapiMessage& message) {
  CapiMessage outgoing = message;
  outgoing.applId = static_cast<std::uint16_t>(applicationId);
  std::vector<std::uint8_t> encoded(CapiMessageCodec::kBufferSize);
  const std::size_t length = CapiMessageCodec::Encode(outgoing, encoded.data(), encoded.size());
  if (length == 0) return;
  encoded.resize(length);
  application.queue.push_back(std::move(encoded));
  SignalReadable(application.eventFd);
}

// Copies the request, so that message number, address and function come back unchanged and the
// program can match the answer; the data is replaced by the result, low byte first.
void SimController::Confirm(unsigned applicationId, Application& application,
                            const CapiMessage& request, std::uint16_t result) {
  CapiMessage confirmation = request;
  confirmation.subcommand = capi::kConf;
  confirmation.manuData = {static_cast<std::uint8_t>(result & 0xFF),
                           static_cast<std::uint8_t>(result >> 8)};
  Enqueue(applicationId, application, confirmation);
}

// Collects the work for the device under the lock and does it afterwards, since the device's
// output comes back through OnDeviceOutput, which takes the same lock. A confirmation is already
// queued by then and so precedes the device's reply.
unsigned SimController::PutMessage(unsigned applicationId, const unsigned char* message) {
  DeviceWork work;
  sim::SimDevice* device = nullptr;
  {
    std::lock_guard lock(mutex_);
    device = device_.get();
    auto found = applications_.find(applicationId);
    if (found == applications_.end() || !found->second.valid) return kIllegalApplication;
    CapiMessage request;
    if (!message || CapiMessageCodec::Decode(message, CapiMessageCodec::LengthField(message),
                                             &request) != CapiMessageCodec::DecodeStatus::kOk) {
      ++counters_.malformed;
      return capi::kIllegalCommand;
    }
    if (request.command == capi::kListen && request.subcommand == capi::kReq) {
      HandleListen(applicationId, found->second, request);
    } else if (request.command == capi::kManufacturer && request.subcommand == capi::kReq) {
      HandleManufacturer(applicationId, found->second, request, &work);
    } else if (request.command == capi::kManufacturer && request.subcommand == capi::kResp) {
      HandleResponse(request);
    } else if (request.subcommand == capi::kReq || request.subcommand == capi::kResp) {
      // Calls are not this controller's business: taken, counted, not answered.
      ++counters_.malformed;
    } else {
      return capi::kIllegalCommand;
    }
  }
  if (work.toSerial > 0) ToSerialPort(work.toSerial);
  if (work.toController) ToController();
  // The ring comes first, so that the device has a call under way when the request arrives.
  if (work.ringExtension >= 0) device->RingExtension(work.ringExtension, "0301234567");
  if (!work.bytes.empty()) device->Receive(work.bytes.data(), work.bytes.size());
  return capi::kNoError;
}

void SimController::HandleListen(unsigned applicationId, Application& application,
                                 const CapiMessage& request) {
  ++counters_.listens;
  CapiMessage confirmation;
  confirmation.command = capi::kListen;
  confirmation.subcommand = capi::kConf;
  confirmation.messageNumber = request.messageNumber;
  confirmation.address = request.address;
  if ((request.address & 0x7F) != DeviceCapiClient::kController) {
    confirmation.info = kIllegalController;
  } else {
    // A LISTEN for this controller sets the flag anew: one without the bit takes the permission to
    // open away again, while a channel already open is left as it is.
    autoDisableForbidden_ = (request.cipMask & DeviceCapiClient::kAutoDisableCipMask) != 0;
    confirmation.info = 0;
  }
  Enqueue(applicationId, application, confirmation);
}

// kBadData stands until the maker's id, the class and a length of at least two bytes are right.
// With silentConfirmations the request still takes effect and just the answer is missing.
void SimController::HandleManufacturer(unsigned applicationId, Application& application,
                                       const CapiMessage& request, DeviceWork* work) {
  std::uint16_t result = kBadData;
  if (request.manuId == kMakerManuId && request.manuClass == DeviceCapiClient::kClass &&
      request.manuData.size() >= 2) {
    if (request.function == DeviceCapiClient::kTransparentFunction) {
      result = TransparentRequest(applicationId, request, work);
    } else if (request.function == DeviceCapiClient::kDisableFunction) {
      result = DisableRequest(request, work);
    } else {
      result = kUnknownOperation;
    }
  }
  if (!settings_.silentConfirmations) Confirm(applicationId, application, request, result);
  // Applies to the next request that carries bytes for the device, then switches itself off. A
  // setting of 2 gives ringExtension 1, as 0 has to mean "off" in the setting.
  if (work->ringExtension < 0 && settings_.ringBeforeRequest > 0 && !work->bytes.empty()) {
    work->ringExtension = static_cast<int>(settings_.ringBeforeRequest - 1);
    settings_.ringBeforeRequest = 0;
  }
}

std::uint16_t SimController::TransparentRequest(unsigned applicationId, const CapiMessage& request,
                                                DeviceWork* work) {
  const std::vector<std::uint8_t>& data = request.manuData;
  switch (OperationOf(data)) {
    case Op::kOpOpen: {
      ++counters_.opens;
      const bool refusedByFault = settings_.refuseOpen != 0;
      // A positive setting counts down: 2 refuses two opens and leaves the third to the other
      // conditions. A negative one is not counted and refuses until it is changed.
      if (settings_.refuseOpen > 0) --settings_.refuseOpen;
      if (refusedByFault || !autoDisableForbidden_ || disableCount_ > 0) return kRefused;
      transparentOpen_ = true;
      transparentOwner_ = applicationId;
      return kOk;
    }
    case Op::kOpClose:
      // Closing a channel that is not open (after a refused open) is done at once.
      ++counters_.closes;
      transparentOpen_ = false;
      transparentOwner_ = 0;
      return kOk;
    case Op::kOpDataToDevice: {
      ++counters_.dataRequests;
      if (data.size() < 3) return kBadData;
      const std::size_t block = data[2];
      // The length byte must match exactly: a block of 5 bytes needs 8 bytes of data, two for the
      // operation and one for the length.
      if (block == 0 || block > kMaxBlock || block != data.size() - 3) return kBadData;
      // Recorded before the checks below, so blocks that fail there are listed as well.
      chunkSizes_.push_back(static_cast<int>(block));
      // Counts well-formed blocks: with 3, the third one fails and the setting is back at 0. The
      // failed block does not reach the device.
      if (settings_.failChunk > 0 && --settings_.failChunk == 0) return kChunkFailed;
      if (!transparentOpen_ || transparentOwner_ != applicationId) return kNotOpen;
      work->bytes.assign(data.begin() + 3, data.end());
      CountFramesToDevice(work->bytes);
      return kOk;
    }
    default:
      return kUnknownOperation;
  }
}

// Disables are counted. The first one moves the device to the serial port, if serialCom names one
// from 1 to 9, and the enable that brings the count back to 0 returns it. An enable without a
// disable is refused. Enabling does not reopen the transparent channel; the program has to do
// that.
std::uint16_t SimController::DisableRequest(const CapiMessage& request, DeviceWork* work) {
  switch (OperationOf(request.manuData)) {
    case Op::kOpDisable:
      ++counters_.disables;
      ++disableCount_;
      // The controller lets go of the device: the transparent channel ends.
      transparentOpen_ = false;
      transparentOwner_ = 0;
      if (disableCount_ == 1 && settings_.serialCom >= 1 && settings_.serialCom <= 9) {
        work->toSerial = static_cast<unsigned>(settings_.serialCom);
      }
      return kOk;
    case Op::kOpEnable:
      ++counters_.enables;
      if (disableCount_ == 0) return kRefused;
      --disableCount_;
      if (disableCount_ == 0) work->toController = true;
      return kOk;
    default:
      return kUnknownOperation;
  }
}

// Matches by message number. The count kept for a number allows for its being used again before
// the first response came; the entry goes with the last one.
void SimController::HandleResponse(const CapiMessage& response) {
  ++counters_.responses;
  auto found = outstandingIndications_.find(response.messageNumber);
  if (found == outstandingIndications_.end()) {
    ++counters_.unmatchedResponses;
  } else if (--found->second == 0) {
    outstandingIndications_.erase(found);
  }
}

// The decoder keeps its state between calls, so a frame split over several blocks counts once,
// when its last byte arrives.
void SimController::CountFramesToDevice(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t byte : bytes) {
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
    if (toDeviceDecoder_.Decode(0, byte, &payload, &length) == FrameCodec::kFrameComplete &&
        length >= 2) {
      ++framesToDevice_[payload[1]];
    }
  }
}

// Searches the output for replies that can announce a restart, even while no channel is open.
// Bytes without a valid owner are counted and dropped. Delivery comes before the reload at the
// end, so the reply that announces the restart still gets into the application's queue.
void SimController::OnDeviceOutput(const std::uint8_t* bytes, std::size_t length) {
  std::lock_guard lock(mutex_);
  bool resetConfirmed = false;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    if (fromDeviceDecoder_.Decode(0, bytes[i], &payload, &payloadLength) ==
            FrameCodec::kFrameComplete &&
        payloadLength >= 2 && (payload[1] == kResetReply || payload[1] == kUpdateBlockReply)) {
      resetConfirmed = true;
    }
  }
  auto owner = applications_.find(transparentOwner_);
  if (!transparentOpen_ || owner == applications_.end() || !owner->second.valid) {
    counters_.droppedDeviceBytes += static_cast<long>(length);
  } else {
    // An output of kMaxBlock + 1 bytes becomes two indications, the second with a single byte.
    for (std::size_t offset = 0; offset < length; offset += kMaxBlock) {
      const std::size_t block = std::min(kMaxBlock, length - offset);
      CapiMessage indication;
      indication.command = capi::kManufacturer;
      indication.subcommand = capi::kInd;
      indication.messageNumber = nextIndicationNumber_++;
      indication.address = DeviceCapiClient::kController;
      indication.manuId = kMakerManuId;
      indication.manuClass = DeviceCapiClient::kClass;
      indication.function = DeviceCapiClient::kTransparentFunction;
      // Same layout as a data request: two bytes of operation, one of length, then the block.
      indication.manuData = {Op::kOpDataFromDevice, 0, static_cast<std::uint8_t>(block)};
      indication.manuData.insert(indication.manuData.end(), bytes + offset, bytes + offset + block);
      ++outstandingIndications_[indication.messageNumber];
      ++counters_.indications;
      Enqueue(transparentOwner_, owner->second, indication);
    }
  }
  // The driver reloads when the device restarts: after a reset that is no
  // entry into the loader, and after the record that ends an update block.
  // The device set its restart before it sent the reply, and its lock is not
  // held while it writes.
  if (resetConfirmed && device_ && device_->Restarting()) StartReloadLocked();
}

// Needs mutex_ held. Applications stay in the map so that they can still be released, but are
// marked invalid. The signal wakes a program waiting on an empty queue, whose next GetMessage then
// returns kIllegalApplication.
void SimController::StartReloadLocked() {
  ++counters_.reloads;
  transparentOpen_ = false;
  transparentOwner_ = 0;
  autoDisableForbidden_ = false;
  disableCount_ = 0;
  reloading_ = true;
  reloadUntil_ = GetClock().Now() + Clock::Duration(settings_.reloadDelayMs);
  for (auto& [id, application] : applications_) {
    application.valid = false;
    SignalReadable(application.eventFd);
  }
}

// The pointer handed out leads into application.current and holds until the same application takes
// its next message or is released. Messages queued before a reload are still delivered; an invalid
// application gets kIllegalApplication once its queue is empty.
unsigned SimController::GetMessage(unsigned applicationId, unsigned char** message) {
  std::lock_guard lock(mutex_);
  auto found = applications_.find(applicationId);
  if (found == applications_.end()) return kIllegalApplication;
  Application& application = found->second;
  if (application.queue.empty()) {
    Drain(application.eventFd);
    return application.valid ? capi::kReceiveQueueEmpty : kIllegalApplication;
  }
  application.current = std::move(application.queue.front());
  application.queue.pop_front();
  // With the last message taken the descriptor must stop being readable, or the next wait would
  // end for nothing.
  if (application.queue.empty()) Drain(application.eventFd);
  if (message) *message = application.current.data();
  return capi::kNoError;
}

// Waits without the lock, which OnDeviceOutput needs to queue the awaited message. The result is
// kNoError after a timeout too; GetMessage tells whether a message is there.
unsigned SimController::WaitForMessage(unsigned applicationId, timeval* timeout) {
  int eventFd = -1;
  {
    std::lock_guard lock(mutex_);
    auto found = applications_.find(applicationId);
    if (found == applications_.end()) return kIllegalApplication;
    if (!found->second.queue.empty()) return capi::kNoError;
    eventFd = found->second.eventFd;
  }
  // 1 s and 500000 microseconds give 1500 ms; less than a millisecond becomes 0, and a null
  // timeout waits without limit.
  const int waitMs =
      timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000) : -1;
  pollfd descriptor{eventFd, POLLIN, 0};
  poll(&descriptor, 1, waitMs);
  return capi::kNoError;
}

// The descriptor still belongs to the controller, which closes it in Release; a program may poll
// it but not close it.
int SimController::FileNo(unsigned applicationId) {
  std::lock_guard lock(mutex_);
  auto found = applications_.find(applicationId);
  return found == applications_.end() ? -1 : found->second.eventFd;
}

// Controller 0 is the CAPI way to ask for the number of controllers, answered by the first word.
// With noController set that number is 0 and a higher controller is illegal.
unsigned SimController::GetProfile(unsigned controller, unsigned char* buffer) {
  std::lock_guard lock(mutex_);
  if (settings_.notInstalled || ReloadingLocked()) return capi::kNotInstalled;
  if (!buffer) return 0x1108;
  const unsigned controllers = settings_.noController ? 0 : 1;
  if (controller > controllers) return kIllegalController;
  std::memset(buffer, 0, kTextSize);
  PutWord(buffer, 0, controllers);
  if (controller == DeviceCapiClient::kController) {
    PutWord(buffer, 2, 2);         // B channels
    PutDword(buffer, 4, 0x0001);   // global options: internal controller
    PutDword(buffer, 8, 0x0003);   // B1: 64 kbit/s with HDLC framing, transparent
    PutDword(buffer, 12, 0x0003);  // B2
    PutDword(buffer, 16, 0x0001);  // B3: transparent
  }
  return capi::kNoError;
}

unsigned char* SimController::GetManufacturer(unsigned controller, unsigned char* buffer) {
  std::lock_guard lock(mutex_);
  if (!buffer || controller > 1) return nullptr;
  std::memset(buffer, 0, kTextSize);
  std::memcpy(buffer, manufacturer_.data(), std::min(manufacturer_.size(), kTextSize));
  return buffer;
}

unsigned SimController::GetVersion(unsigned controller, unsigned char* buffer) {
  if (!buffer || controller > 1) return kIllegalController;
  std::memset(buffer, 0, 16);
  PutDword(buffer, 0, 2);  // CAPI 2.0
  PutDword(buffer, 4, 0);
  PutDword(buffer, 8, 1);  // the controller's own version 1.0
  PutDword(buffer, 12, 0);
  return capi::kNoError;
}

unsigned char* SimController::GetSerialNumber(unsigned controller, unsigned char* buffer) {
  if (!buffer || controller > 1) return nullptr;
  std::memset(buffer, 0, 8);
  // Seven digits; the eighth byte stays zero from the memset and ends the text.
  std::memcpy(buffer, "0000001", 7);
  return buffer;
}

// The device's update type is changed after the lock is released, in keeping with the lock order:
// the device's locks come before this one.
bool SimController::Set(const std::string& name, long value) {
  sim::SimDevice* device = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!settings_.Set(name, value)) return false;
    if (name == "capi_update") device = device_.get();
  }
  if (device) device->SetUpdateType(value ? "Capi" : "COM");
  return true;
}

void SimController::SetManufacturer(const std::string& text) {
  std::lock_guard lock(mutex_);
  manufacturer_ = text.empty() ? std::string(kRequiredManufacturer) : text;
}

// The table maps names to members of Counters; the three names after it are read from the current
// state, with the flag given as 0 or 1.
long SimController::Counter(const std::string& name) const {
  std::lock_guard lock(mutex_);
  struct Named {
    const char* name;
    long Counters::*field;
  };
  static constexpr Named kCounterNames[] = {
      {"registrations", &Counters::registrations},
      {"releases", &Counters::releases},
      {"listens", &Counters::listens},
      {"opens", &Counters::opens},
      {"closes", &Counters::closes},
      {"data_requests", &Counters::dataRequests},
      {"disables", &Counters::disables},
      {"enables", &Counters::enables},
      {"indications", &Counters::indications},
      {"responses", &Counters::responses},
      {"unmatched_responses", &Counters::unmatchedResponses},
      {"malformed", &Counters::malformed},
      {"dropped_device_bytes", &Counters::droppedDeviceBytes},
      {"reloads", &Counters::reloads},
  };
  for (const Named& named : kCounterNames) {
    if (name == named.name) return counters_.*named.field;
  }
  if (name == "applications") return static_cast<long>(applications_.size());
  if (name == "auto_disable_forbidden") return autoDisableForbidden_;
  if (name == "disable_count") return disableCount_;
  return -1;
}

long SimController::FramesToDevice(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  auto found = framesToDevice_.find(code);
  return found == framesToDevice_.end() ? 0 : found->second;
}

std::vector<int> SimController::ChunkSizes() const {
  std::lock_guard lock(mutex_);
  return chunkSizes_;
}

bool SimController::TransparentOpen() const {
  std::lock_guard lock(mutex_);
  return transparentOpen_;
}

// The reference holds until the next ResetAll, which replaces the device.
sim::SimDevice& SimController::Device() {
  return *device_;
}

}  // namespace lumo::sim
