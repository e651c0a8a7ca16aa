// The link engine: requests and replies, acknowledgements, the reply router,
// the link's messages, and opening and closing the link.
#include "device_link/device_link.h"

#include <array>

#include "device_link/pipe_port.h"
#include "device_link/reply_decoder.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace lumo {

namespace {

constexpr Clock::Duration kIndicationStartPause{100};

struct LinkErrorMessage {
  int result;
  MessageId message;
  Tone tone;
  bool counts;  // whether ShowLinkError reports that it showed a message
};

constexpr std::array<LinkErrorMessage, 6> kLinkErrorMessages = {{
    {DeviceLink::kNoReply, MessageId::kNoReply, Tone::kError, true},
    {1, MessageId::kNoConnectionPossible, Tone::kError, true},
    {2, MessageId::kInternalError, Tone::kError, true},
    {3, MessageId::kExtensionBusy, Tone::kWarning, true},
    {4, MessageId::kTransmissionProblem, Tone::kError, true},
    {255, MessageId::kServiceUnavailable, Tone::kInformation, false},
}};

void CloseQuietly(Transport& port) {
  if (!port.IsOpen()) return;
  try {
    port.Close();
  } catch (const CPortException&) {
  }
}

}  // namespace

DeviceLink::DeviceLink(unsigned comPort, unsigned baudRate, unsigned handshake,
                       const UiServices& ui, const LinePortFactory& makeLinePort)
    : ui_(ui),
      indThread_(ui),
      serial_(makeLinePort ? makeLinePort(this, comPort, baudRate, handshake)
                           : std::make_unique<SerialPort>(this, comPort, baudRate, handshake)),
      pipe_(std::make_unique<PipePort>(this)) {}

DeviceLink::~DeviceLink() {
  // The readers call back into this object: they must end before it goes.
  CloseQuietly(*pipe_);
  CloseQuietly(*serial_);
  indThread_.Quit();
}

LinkMode DeviceLink::LinkMode() const {
  return channel_ ? channel_->LinkMode() : lumo::LinkMode::kCapiNotLoaded;
}

unsigned DeviceLink::Port() const {
  return serial_->Port();
}

void DeviceLink::SetPort(unsigned comPort) {
  serial_->SetPort(comPort);
}

// --- Life cycle ---------------------------------------------------------------

void DeviceLink::Open(bool showProgress) {
  indThread_.Start();
  GetClock().SleepFor(kIndicationStartPause);
  indThread_.PostMainWindowKnown();

  if (channel_ != nullptr && channel_->Initialise()) {
    bool transparentOpen = false;
    OpenThroughCapi(showProgress, transparentOpen);
    if (transparentOpen) return;
  }

  unsigned port = serial_->Port();
  if (!SearchDevice(port)) {
    if (!searchFailure_) throw CPortException(CPortException::kOpenFailed);
    throw CPortException(CPortException::kOpenFailed, searchFailure_->LastError(),
                         searchFailure_->Detail());
  }
  if (showProgress) ui_.ShowProgress(ProgressTextId::kSearchingDevice, 70);
  serial_->SetPort(port);
  serial_->Open();
}

void DeviceLink::OpenThroughCapi(bool showProgress, bool& transparentOpen) {
  try {
    pipe_->Open();
    transparentOpen = channel_->OpenTransparent();
  } catch (const CPortException& exception) {
    Trace("Pipe for the transparent link failed: %d.\n", exception.Code());
    transparentOpen = false;
  }
  if (transparentOpen) return;
  if (showProgress) ui_.ShowProgress(ProgressTextId::kSearchingDevice, 50);
  CloseQuietly(*pipe_);
  channel_->Shutdown();
  if (channel_->LinkMode() > lumo::LinkMode::kCapiNotLoaded) {
    Trace("CAPI not completely deinitializated. Remaining state: %d.\n",
          ToInt(channel_->LinkMode()));
  }
}

void DeviceLink::Close() {
  const lumo::LinkMode mode = LinkMode();
  if (mode > lumo::LinkMode::kCapiNotLoaded) {
    if (mode > lumo::LinkMode::kCapiReady) channel_->CloseTransparent();
    channel_->Shutdown();
    Trace("Now try to close pipe...");
    CloseQuietly(*pipe_);
    Trace("OK\n");
  }
  // Also after the CAPI was used: a serial port left open would keep its reader.
  CloseQuietly(*serial_);
  indThread_.Quit();
}

// --- Engine ---------------------------------------------------------------------

int DeviceLink::Transact(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                         int timeoutMs, std::uint8_t address, bool capiAllowed) {
  return RunTransaction(code, data, length, timeoutMs, address, capiAllowed, kSends,
                        "ISO-frame writing. cmd: %02X, time: %d\n");
}

int DeviceLink::TransactOnce(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                             int timeoutMs, std::uint8_t address, bool capiAllowed) {
  return RunTransaction(code, data, length, timeoutMs, address, capiAllowed, 1,
                        "ISO-frame writing direct. cmd: %02X, time: %d\n");
}

int DeviceLink::RunTransaction(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                               int timeoutMs, std::uint8_t address, bool capiAllowed, int sends,
                               const char* traceFormat) {
  if (LinkMode() < lumo::LinkMode::kTransparentOpen && !serial_->IsOpen()) {
    throw CPortException(CPortException::kNotOpen);
  }
  std::vector<std::uint8_t> frame = BuildFrame(address, code, data, length);
  if (!BeforeSend(frame.data(), frame.size())) return kSendRefused;
  Trace(traceFormat, code, static_cast<int>(GetClock().TickCount()));

  bool capi = UseCapiPath(capiAllowed);
  Transport& port = PathPort(capi);
  expectedReply_.store(static_cast<std::uint8_t>(code | 0x40));
  collectedMalformed_ = false;
  int result = kNoReply;
  for (int send = 0; send < sends; ++send) {
    // A stray XOFF from the line may have stopped the output since the last
    // send: then the frame still waits in the port, and this send pushes it
    // out with the new one.
    if (send > 0) port.RestartOutput();
    port.ReplyEvent().Reset();
    port.TakeReply();  // a late reply to an earlier send is no answer to this one
    if (!SendOrTimeOut(frame, capi, port, send + 1 == sends)) continue;
    if (timeoutMs == 0) return 0;
    result = AwaitReply(port, timeoutMs);
    if (result != kNoReply) return result;
  }
  // The next request must not find the output still stopped.
  port.RestartOutput();
  return result;
}

bool DeviceLink::SendOrTimeOut(const std::vector<std::uint8_t>& frame, bool capi, Transport& port,
                               bool lastSend) {
  try {
    SendFrame(frame, capi);
    return true;
  } catch (const CPortException& exception) {
    // A port that does not take the frame in time usually has its output
    // stopped (by an XOFF from the line, on a terminal that buffers nothing
    // then): that send counts as one without reply, and the next restarts the
    // output first. The last one reports the failure as before.
    if (capi || exception.Code() != CPortException::kShortWrite || lastSend) {
      port.RestartOutput();
      throw;
    }
    Trace("ISO-frame not taken by the port (output stopped?): resent.\n");
    return false;
  }
}

int DeviceLink::AwaitReply(Transport& port, int timeoutMs) {
  Clock& clock = GetClock();
  // One deadline per send: a refused reply (a late answer to an earlier
  // request) does not give the device more time, or a stream of them would
  // keep the request waiting without limit.
  const Clock::TimePoint deadline = clock.Now() + Clock::Duration(timeoutMs);
  for (;;) {
    auto remaining = std::chrono::duration_cast<Clock::Duration>(deadline - clock.Now());
    if (remaining.count() <= 0 || !port.ReplyEvent().WaitFor(remaining)) return kNoReply;
    // Reset before taking: a reply published after the take sets the event
    // again, so it is never lost.
    port.ReplyEvent().Reset();
    PublishedReply reply = port.TakeReply();
    if (reply.result < 0) continue;  // the slot was emptied already
    if (!AcceptReply(reply.code, reply.data)) continue;
    collectedCode_ = reply.code;
    collectedData_ = std::move(reply.data);
    collectedMalformed_ = reply.result == ReplyDecoder::kMalformedReply;
    return collectedMalformed_ ? ReplyDecoder::kTransmissionProblem : reply.result;
  }
}

std::vector<std::uint8_t> DeviceLink::BuildFrame(std::uint8_t address, std::uint8_t code,
                                                 const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(encodeMutex_);
  const std::uint8_t* frame = nullptr;
  std::size_t frameLength = 0;
  if (!codec_.BuildFrame(address, code, data, length, &frame, &frameLength)) {
    throw CPortException(CPortException::kBuildFrameFailed);
  }
  // A copy: the codec's buffer is reused by the next frame, perhaps an
  // acknowledgement built on the reader thread while this request waits.
  return std::vector<std::uint8_t>(frame, frame + frameLength);
}

bool DeviceLink::UseCapiPath(bool capiAllowed) const {
  return capiAllowed && LinkMode() == lumo::LinkMode::kTransparentOpen;
}

Transport& DeviceLink::PathPort(bool capi) {
  if (capi) return *pipe_;
  return *serial_;
}

void DeviceLink::SendFrame(const std::vector<std::uint8_t>& frame, bool capi) {
  if (capi) {
    if (channel_->SendFrame(frame.data(), frame.size()) != 0) {
      throw CPortException(CPortException::kCapiSendFailed);
    }
    return;
  }
  // The port serialises writers, so an acknowledgement from the reader thread
  // never interleaves with a request.
  serial_->Write(frame.data(), frame.size());
  AfterSend(frame.size(), frame.size());
}

bool DeviceLink::AcceptReply(std::uint8_t replyCode, const std::vector<std::uint8_t>&) {
  return replyCode == expectedReply_.load();
}

std::vector<std::uint8_t> DeviceLink::TakeCollectedData() {
  std::vector<std::uint8_t> data;
  data.swap(collectedData_);
  return data;
}

void DeviceLink::Acknowledge(std::uint8_t code, std::uint8_t status) {
  try {
    bool capi = UseCapiPath(true);
    if (!capi && !serial_->IsOpen()) {
      // No path is open: the transparent link is being rebuilt or closed while
      // a message is still on its way. Nobody asked for anything, so telling
      // the user that the device was not found would be wrong.
      Trace("Acknowledgement %02X dropped: no open path.\n", code | 0x40);
      return;
    }
    std::uint8_t ackCode = static_cast<std::uint8_t>(code | 0x40);
    std::vector<std::uint8_t> frame = BuildFrame(kPcAddress, ackCode, &status, 1);
    Trace("ISO-frame writing. cmd: %02X, time: %d\n", ackCode,
          static_cast<int>(GetClock().TickCount()));
    // An acknowledgement waits for nothing, so it leaves the reply slot and
    // its event alone: resetting the event here could hide a reply that the
    // reader published for the waiting request and that is not collected yet.
    try {
      SendFrame(frame, capi);
    } catch (const CPortException& exception) {
      // Output stopped by a stray XOFF: an acknowledgement cannot wait for
      // the next request to restart it, the device would give its message up.
      if (capi || exception.Code() != CPortException::kShortWrite) throw;
      serial_->RestartOutput();
      SendFrame(frame, capi);
    }
  } catch (const CPortException& exception) {
    HandlePortException(exception);
  }
}

bool DeviceLink::ShowLinkError(int result) {
  for (const LinkErrorMessage& entry : kLinkErrorMessages) {
    if (entry.result != result) continue;
    ui_.ShowMessage(entry.message, entry.tone, ButtonSet::kOk);
    return entry.counts;
  }
  return false;
}

void DeviceLink::HandlePortException(const CPortException& exception) {
  Trace("Port exception %d (error %d).\n", exception.Code(), exception.LastError());
  if (exception.Code() == CPortException::kNotOpen) {
    ui_.ShowMessage(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk);
  } else if (exception.Code() == CPortException::kCapiSendFailed) {
    ui_.ShowMessage(MessageId::kTransmissionProblem, Tone::kInformation, ButtonSet::kOk);
  }
}

int DeviceLink::OnByte(std::uint8_t byte, std::uint8_t* replyCode,
                       std::vector<std::uint8_t>* replyData) {
  // The serial and the pipe reader share the decoder: the firmware update
  // hands the link from one to the other while both ports are open.
  std::lock_guard decodeLock(decodeMutex_);
  const std::uint8_t* payload = nullptr;
  std::size_t length = 0;
  FrameCodec::DecodeResult decoded = codec_.Decode(0, byte, &payload, &length);
  if (decoded == FrameCodec::kNeedMore) return -1;
  if (decoded == FrameCodec::kFrameError) return -3;
  if (length < 2) return -1;  // no command code: nothing to route

  // Byte 0 is the address; it is not examined.
  std::uint8_t code = payload[1];
  const std::uint8_t* data = payload + 2;
  std::size_t dataLength = length - 2;
  std::vector<std::uint8_t> scratch;
  if (replyData == nullptr) replyData = &scratch;
  switch (code & 0xC0) {
    case 0x40:  // reply to a read request
      if (replyCode) *replyCode = code;
      return ReplyDecoder::DecodeRead(code, data, dataLength, replyData);
    case 0xC0:  // reply to a write or control request
      if (replyCode) *replyCode = code;
      replyData->clear();
      return ReplyDecoder::DecodeWrite(data, dataLength);
    case 0x80:  // sent by the device of its own accord
      HandleDeviceMessage(code, data, dataLength);
      return -1;
    default:  // nothing the device should send
      Acknowledge(code, 0xFF);
      return -1;
  }
}

// --- Reported state ----------------------------------------------------------------

DeviceLink::ReportedState DeviceLink::LastReported() const {
  std::lock_guard lock(cacheMutex_);
  return reported_;
}

std::string DeviceLink::GroupCallDigits() const {
  std::lock_guard lock(cacheMutex_);
  return groupCallDigits_;
}

void DeviceLink::SetGroupCallDigits(const std::string& digits) {
  std::lock_guard lock(cacheMutex_);
  groupCallDigits_ = digits.substr(0, 31);
}

}  // namespace lumo
