#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_link/charge_record_sink.h"
#include "device_link/device_data.h"
#include "device_link/device_messages.h"
#include "device_link/exchange_diversion_sink.h"
#include "device_link/frame_codec.h"
#include "device_link/ind_thread.h"
#include "device_link/lamp_thread_control.h"
#include "device_link/msn_block.h"
#include "device_link/port_exception.h"
#include "device_link/transparent_channel.h"
#include "device_link/transport.h"
#include "platform/manual_reset_event.h"
#include "ui_port/ui_services.h"

namespace lumo {

class PipePort;

// The one object through which the program talks to the telephone system:
// it sends request frames and waits for their replies (at most three sends),
// sorts every received frame into replies and device messages, offers the
// device's command set, finds the device on the COM ports, and runs the
// indication thread for what the device reports by itself.
//
// Requests are made on the user interface thread only (one waits at a time).
// Frames arrive on the reader thread of the active port: the serial port, or
// the pipe port that the CAPI transparent channel feeds (LinkMode::kTransparentOpen).
class DeviceLink : public TransportClient {
 public:
  static constexpr int kDefaultTimeout = 2000;   // ms
  static constexpr int kSelfTestTimeout = 2500;  // ms
  static constexpr int kStoreTimeout = 8000;     // ms
  static constexpr int kRestartWait = 10000;     // ms
  static constexpr std::uint8_t kPcAddress = 0xFF;
  static constexpr int kSends = 3;

  // Request results besides the device's status byte (0 success, 1 no
  // connection possible, 2 internal error, 3 extension busy, 4 transmission
  // problem, 255 not supported).
  enum : int { kNoReply = -1, kSendRefused = -2 };

  // Makes the transport of the COM ports from (client, port number, baud
  // rate, handshake mode): a SerialPort, unless a test reaches the simulated
  // device another way.
  using LinePortFactory = std::function<std::unique_ptr<Transport>(
      TransportClient* client, unsigned comPort, unsigned baudRate, unsigned handshake)>;

  // The program passes the configured COM port, 19200 and 1. The link and its
  // threads reach the user through ui (its status report sink takes the
  // dialled numbers and the device's status texts, its window events the
  // indication thread's messages).
  DeviceLink(unsigned comPort, unsigned baudRate, unsigned handshake, const UiServices& ui,
             const LinePortFactory& makeLinePort = nullptr);
  // Stops the indication thread and closes what is still open, so that no
  // reader thread outlives the link.
  ~DeviceLink() override;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // --- Transports and the CAPI seam ---------------------------------------
  // nullptr (the default): no CAPI, the link uses the COM port only.
  void SetTransparentChannel(TransparentChannel* channel) { channel_ = channel; }
  // kCapiNotLoaded without a transparent channel.
  lumo::LinkMode LinkMode() const;
  // The transport of the COM ports (a SerialPort unless another was made).
  Transport& Serial() { return *serial_; }
  // The CAPI side feeds the bytes it receives into this port.
  PipePort& Pipe() { return *pipe_; }
  // The COM port number of the serial link.
  unsigned Port() const;
  void SetPort(unsigned comPort);

  // --- Life cycle -----------------------------------------------------------
  // Starts the indication thread, tries the CAPI transparent mode, else
  // searches the device on the COM ports (configured port first) and opens
  // the serial port there. Throws CPortException 1 when no device answers;
  // its detail names why a port could not be opened (no permission, not a
  // serial port, ...) when that was the case.
  void Open(bool showProgress);
  // Ends the transparent mode or closes the serial port, then ends the
  // indication thread.
  void Close();

  // --- Engine -----------------------------------------------------------------
  // Sends a request and waits up to timeoutMs for its reply, at most three
  // times; a refused reply (AcceptReply) does not lengthen the wait. Returns the reply's status
  // byte, kNoReply, kSendRefused, or 0 when timeoutMs is 0 (nothing awaited). Throws CPortException
  // 2, 4096, 512, 513 or 514. After a result of 0 the reply is collected (CollectedCode,
  // TakeCollectedData).
  int Transact(std::uint8_t code, const std::uint8_t* data, std::size_t length,
               int timeoutMs = kDefaultTimeout, std::uint8_t address = kPcAddress,
               bool capiAllowed = true);
  // The same with a single send (while the CAPI link is rebuilt).
  int TransactOnce(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                   int timeoutMs = kDefaultTimeout, std::uint8_t address = kPcAddress,
                   bool capiAllowed = true);
  std::uint8_t CollectedCode() const { return collectedCode_; }
  // The reply that ended the last Transact could not be read (no status byte,
  // or shorter than its layout); Transact gave it as status 4.
  bool CollectedReplyMalformed() const { return collectedMalformed_; }
  // The decoded data of the last collected read reply; the caller owns it.
  std::vector<std::uint8_t> TakeCollectedData();

  // Sends [0xFF][code | 0x40][status] without waiting (0 taken, 0xFF not
  // supported); port failures go to HandlePortException. Without an open path
  // (CAPI transparent mode or serial port) it is dropped silently.
  void Acknowledge(std::uint8_t code, std::uint8_t status);
  // Shows the message of a request result; true when one was shown (255
  // shows one but gives false).
  bool ShowLinkError(int result);
  // Shows MessageId::kDeviceNotFound for code 2 and kTransmissionProblem for
  // code 514; nothing for other codes.
  void HandlePortException(const CPortException& exception);

  // TransportClient: the frame decoder and the reply router (reader thread).
  int OnByte(std::uint8_t byte, std::uint8_t* replyCode,
             std::vector<std::uint8_t>* replyData) override;
  // Takes only the reply to the request that waits (its code | 0x40): a late
  // reply to an earlier request must not complete it with foreign data.
  bool AcceptReply(std::uint8_t replyCode, const std::vector<std::uint8_t>& data) override;

  // --- Command set (each shows its own errors; true on success) -----------
  // The 240-byte MSN block as the device sends it, and sent byte for byte.
  bool ReadMsns(MsnBlock& block);
  bool WriteMsns(const MsnBlock& block);
  // The same as strings (through ToMsnBlock and FromMsnBlock).
  bool ReadMsns(MsnTable& msns);
  bool WriteMsns(const MsnTable& msns);
  bool ReadExternalLines(ExtensionValues& values);
  bool ReadCallWaitingSuppression(ExtensionValues& values);
  bool ReadGroupCall(ExtensionValues& values);
  bool WriteExternalLines(const ExtensionValues& values);
  bool WriteCallWaitingSuppression(const ExtensionValues& values);
  bool WriteGroupCall(const ExtensionValues& values);
  bool ReadSpeedDials(SpeedDialList& speedDials);
  bool WriteSpeedDials(const std::array<std::uint8_t, SpeedDialList::kWireSize>& block);
  bool ReadDiversions(DiversionTable& diversions);
  bool WriteDiversions(const DiversionTable& diversions);
  bool ReadClipClir(ClipClirTable& settings);
  bool WriteClipClir(const ClipClirTable& settings);
  // The entries follow as device messages, handed to page on the indication thread.
  bool RequestExchangeDiversions(ExchangeDiversionSink* page);
  // A page that asked calls this before it goes: entries still on their way
  // are then dropped, and a call in progress has ended when this returns.
  void ReleaseExchangeDiversionSink(ExchangeDiversionSink* page);
  bool WriteExchangeDiversion(const std::string& msn, const std::string& target, std::uint8_t byte1,
                              std::uint8_t step);
  // Programs the three diversions of the exchange for an MSN (mode 0..4).
  bool ProgramExchangeDiversion(const std::string& msn, const std::string& target, int mode,
                                int pauseMs);
  // Fails without a message when the device does not answer.
  bool Identify(IdentificationInfo* info = nullptr);
  // Single send; lets CPortException through.
  bool IdentifyOnce(IdentificationInfo* info = nullptr);
  // Succeeds whenever the device answers; code = its status byte (0 no fault).
  bool ReadSelfTest(int& code);
  bool ReadChargeCounters(ChargeCounters& counters);
  bool ClearCharges(bool clear);
  bool Dial(int extension, const std::string& number);
  bool HangUp(int extension);
  // 1 store permanently, 2 load the factory settings.
  bool StoreConfiguration(std::uint8_t mode);
  // 0x61 loop-back test (fails silently), 0x60 96 kHz test.
  bool ServiceTest(std::uint8_t test);
  bool Reset(std::uint8_t mode);
  bool ResetAndReconnect(bool reconnect);
  // Waits up to 10000 ms for a restart report sent after the call began.
  bool WaitForRestartReport();
  bool SendUpdateBlock(const std::uint8_t* block, std::size_t length);

  // --- Device search ----------------------------------------------------------
  // Tries port, then COM1..COM8, asking each for the identification; asks
  // MessageId::kSearchAgain when none answered. On success port names the
  // device's port; the link's own port number is left as it was.
  bool SearchDevice(unsigned& port, IdentificationInfo* info = nullptr);

  // --- Indication -------------------------------------------------------------
  CIndThread& IndicationThread() { return indThread_; }
  int LampState(int extension) const { return indThread_.LampState(extension); }
  void SetUnreportedLampsIdle() { indThread_.SetUnreportedLampsIdle(); }
  // The charge table (called on the indication thread). Clear it before the
  // table goes; when this returns no call of the old table is in progress.
  void SetChargeRecordSink(ChargeRecordSink* sink) { indThread_.SetChargeRecordSink(sink); }
  // Told of each call event on the indication thread; the same guarantee.
  void SetCallEventSink(CallEventSink* sink) { indThread_.SetCallEventSink(sink); }
  void SetLampThreadControl(LampThreadControl* lamps) { indThread_.SetLampThreadControl(lamps); }
  // Called on the reader thread for every device message after its
  // acknowledgement (data after the address and code bytes). Set it while
  // the link is closed.
  using DeviceMessageObserver =
      std::function<void(std::uint8_t code, const std::uint8_t* data, std::size_t length)>;
  void SetDeviceMessageObserver(DeviceMessageObserver observer) { observer_ = std::move(observer); }

  // The last values the device reported.
  struct ReportedState {
    std::uint8_t restartStatus = 0;
    std::array<std::array<std::uint8_t, 3>, kExtensionCount> extensionStatus{};
    std::array<std::uint8_t, kExtensionCount> callWaitingStatus{};
    std::array<std::string, kExtensionCount> extensionNames;
    std::array<std::string, kExtensionCount> callWaitingNames;
    std::array<std::uint16_t, kExtensionCount> statusTexts{};
  };
  ReportedState LastReported() const;
  // The internal number that calls every extension ("6" or "9").
  std::string GroupCallDigits() const;
  void SetGroupCallDigits(const std::string& digits);

 private:
  int RunTransaction(std::uint8_t code, const std::uint8_t* data, std::size_t length, int timeoutMs,
                     std::uint8_t address, bool capiAllowed, int sends, const char* traceFormat);
  std::vector<std::uint8_t> BuildFrame(std::uint8_t address, std::uint8_t code,
                                       const std::uint8_t* data, std::size_t length);
  bool UseCapiPath(bool capiAllowed) const;
  Transport& PathPort(bool capi);
  void SendFrame(const std::vector<std::uint8_t>& frame, bool capi);
  // SendFrame for one send of a request: false when the port took too few
  // bytes in time and another send follows (lastSend false).
  bool SendOrTimeOut(const std::vector<std::uint8_t>& frame, bool capi, Transport& port,
                     bool lastSend);
  // Waits for an accepted reply on the path's slot; the result, or kNoReply.
  int AwaitReply(Transport& port, int timeoutMs);

  // Command helpers.
  int Request(std::uint8_t code, const std::uint8_t* data, std::size_t length,
              int timeoutMs = kDefaultTimeout);
  bool ReadCommand(std::uint8_t code, std::vector<std::uint8_t>& reply,
                   int timeoutMs = kDefaultTimeout);
  bool WriteCommand(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                    int timeoutMs = kDefaultTimeout);
  bool ReadExtensionBytes(std::uint8_t code, ExtensionValues& values);
  bool WriteExtensionBytes(std::uint8_t code, const ExtensionValues& values);
  bool RunIdentify(IdentificationInfo* info, bool once);
  // configured: the port the search started with.
  bool TryPort(unsigned port, IdentificationInfo* info, bool configured);
  void NoteSearchFailure(const CPortException& failure, bool configured);
  void OpenThroughCapi(bool showProgress, bool& transparentOpen);

  // Device messages (reader thread).
  void HandleDeviceMessage(std::uint8_t code, const std::uint8_t* data, std::size_t length);
  void OnExtensionStates(const std::uint8_t* data, std::size_t length);
  void OnStatusTexts(const std::uint8_t* data, std::size_t length);
  void OnCallWaiting(const std::uint8_t* data, std::size_t length);
  void OnChargeRecord(const std::uint8_t* data, std::size_t length);
  void OnExchangeDiversion(const std::uint8_t* data, std::size_t length);
  void OnRestartReport(const std::uint8_t* data, std::size_t length);

  // Declared first so that it outlives the ports, whose reader threads use it.
  FrameCodec codec_;
  std::mutex encodeMutex_;  // the codec's transmit half is shared by all senders
  std::mutex decodeMutex_;  // its receive half by the serial and the pipe reader

  const UiServices ui_;
  TransparentChannel* channel_ = nullptr;
  std::atomic<std::uint8_t> expectedReply_{0};  // code | 0x40 of the waiting request
  std::uint8_t collectedCode_ = 0;
  std::vector<std::uint8_t> collectedData_;
  bool collectedMalformed_ = false;

  mutable std::mutex cacheMutex_;
  ReportedState reported_;
  std::string groupCallDigits_;
  std::atomic<ExchangeDiversionSink*> exchangeDiversionSink_{nullptr};
  // Why the last search round opened no port, for the failure Open raises.
  std::optional<CPortException> searchFailure_;
  bool searchFailureFound_ = false;  // a device that exists could not be used
  ManualResetEvent restartEvent_;
  DeviceMessageObserver observer_;

  CIndThread indThread_;
  std::unique_ptr<Transport> serial_;
  std::unique_ptr<PipePort> pipe_;
};

}  // namespace lumo
