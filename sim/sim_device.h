#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_link/frame_codec.h"
#include "platform/clock.h"
#include "sim/call_model.h"
#include "sim/device_model.h"
#include "sim/effects.h"
#include "sim/exchange_diversions.h"
#include "sim/sim_charges.h"
#include "sim/sim_config.h"
#include "sim/sim_failure.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"

namespace lumo::sim {

// The simulated telephone system at byte level: it decodes the PC's frames,
// answers every request of the command set, and sends its own messages
// (0xA0..0xA5, 0xB0) from a worker thread, one at a time, each resent until the
// PC acknowledges it (SimOptions::messageSends, ackTimeout). Thread-safe:
// bytes may arrive on one thread while events are injected from others; all
// output goes through one serialised sink. Install a test clock before
// creating the device: its timings are taken from the program clock.
class SimDevice {
 public:
  static constexpr int kForeignReplyLimit = 20;
  using Output = std::function<void(const std::uint8_t*, std::size_t)>;
  // Sees every whole frame: fromPc, code, data behind the code. It must not
  // call back into the device.
  using FrameObserver =
      std::function<void(bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data)>;

  explicit SimDevice(SimOptions options = {});
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // Bytes from the PC, in any chunks.
  void Receive(const std::uint8_t* bytes, std::size_t length);
  // Bytes to the PC. Replacing the sink waits for a write in progress, so the
  // old sink is no longer called when this returns. nullptr drops the output.
  void SetOutput(Output sink);
  void SetFrameObserver(FrameObserver observer);

  // Failure modes per request code (-1 = every request without a mode of its
  // own): param = n for kAnswerOnNthSend, the status for kReplyStatus, the
  // number of replies to garble for kGarbleReply (0 = all), the data bytes
  // kept for kShortReply, the logical milliseconds between the foreign
  // replies of kForeignReplies (each a status 0 under (code | 0x40) ^ 0x80, the
  // reply of the opposite kind; at most kForeignReplyLimit per send, and the
  // next request frame ends them). kNone clears the mode of that code.
  void SetFailure(int command, SimFailure mode, int param = 0);
  void ClearFailures();

  // Counters since construction or ResetCounters.
  int SendsReceived(int command) const;  // request frames with this code, every send
  int AcksReceived(int code) const;      // acknowledgements: device message code | 0x40
  int BadFramesReceived() const;         // wrong FCS, too long, or without a code
  int FramesSent(int code) const;        // replies and messages, every resend included
  void ResetCounters();

  // Injected events (extension index 0..3). False when the extension's state
  // does not allow the event or the device is restarting.
  bool RingExtension(int ext, const std::string& caller);
  bool Answer(int ext);
  bool HangUp(int ext);
  bool CallWaiting(int ext, const std::string& caller);
  bool EndCallWaiting(int ext);
  bool EndCall(int ext, int units, int seconds, const std::string& number);
  bool SetPresent(int ext, bool present);
  // Any device message; messages 0x80..0xBF except 0xB0 wait for their
  // acknowledgement like the device's own.
  void SendRaw(std::uint8_t code, std::vector<std::uint8_t> data);
  // Bytes on the line outside any frame, as line noise makes them (a lone
  // XOFF 0x13), written between two frames.
  void SendLineBytes(const std::vector<std::uint8_t>& bytes);

  // State. Texts given and returned are UTF-8; the device keeps 8-bit text.
  const SimOptions& Options() const { return options_; }
  SimConfig Config() const;
  void SetConfig(const SimConfig& config);
  SimConfig PermanentConfig() const;
  StateFile::Status StorageStatus() const;
  std::vector<ExchangeDiversions::Entry> ExchangeDiversionEntries() const;
  void ProgramExchangeDiversion(int kind, const std::string& msn, const std::string& destination);
  SimCharges Charges() const;
  // Replaces the charge counters and the monthly counts (a demo's history).
  void SetCharges(const SimCharges& charges);
  std::string IdentificationText() const;
  void SetIdentificationText(const std::string& text);
  int SelfTestCode() const;
  void SetSelfTestCode(int code);
  void SetDate(std::optional<DeviceDate> date);
  ExtensionStatus Extension(int ext) const;
  CallModel::Phase ExtensionPhase(int ext) const;
  bool CallWaitingActive(int ext) const;
  std::string GroupCallDigits() const;
  std::vector<std::vector<std::uint8_t>> UpdateRecords() const;  // the first 8 MB of them
  std::size_t UpdateRecordCount() const;
  int UpdateBlocksCompleted() const;
  bool InUpdateMode() const;
  int Restarts() const;  // restarts completed (0xB0 sent)
  // The firmware version and date it identifies with (an update changes them).
  std::string FirmwareVersion() const;
  std::string FirmwareDate() const;
  // The update type it identifies with ("COM", "Capi").
  void SetUpdateType(const std::string& type);
  bool Restarting() const;
  std::vector<int> ServiceTests() const;

  // Waits (program clock) until nothing is queued, unacknowledged or
  // scheduled; false when the time-out passed first.
  bool WaitIdle(Clock::Duration logicalTimeout);

 private:
  struct Failure {
    SimFailure mode = SimFailure::kNone;
    int param = 0;
    int count = 0;                          // replies garbled so far
    std::map<std::uint8_t, int> lostSends;  // kAnswerOnNthSend: sends lost per request code
  };
  struct ReplyDamage {
    bool garble = false;
    int keep = -1;          // data bytes kept behind the status, -1 all
    bool noStatus = false;  // not even the status byte
  };
  struct Task {
    Clock::TimePoint due;
    std::uint64_t sequence;
    Effects::Action action;
    ReplyDamage damage;
  };
  struct Outstanding {
    DeviceMessage message;
    std::uint64_t id = 0;
    int sends = 0;
    Clock::TimePoint deadline;
  };

  void HandleFrame(const std::vector<std::uint8_t>& payload);
  // Under mutex_: the failure of a request; false when it is dropped.
  bool TakeRequest(std::uint8_t code, Failure** failure);
  ReplyDamage DamageFor(Failure* failure);
  // Under mutex_: the foreign replies of kForeignReplies after a send of code.
  void StartForeignReplies(std::uint8_t code, int everyMs);
  Effects::Action ForeignReply(std::uint64_t stream, std::uint8_t code, Clock::Duration every,
                               int left);
  static void Damage(const ReplyDamage& damage, Effects::Reply& reply);
  // Under mutex_: queues the effects' messages and later steps.
  void Apply(Effects& fx, const ReplyDamage& damage);
  // Runs an injected event under mutex_.
  bool Inject(const std::function<bool(CallModel&, Effects&)>& event);
  // Sends the reply outside mutex_ (released and taken again), ahead of the
  // messages queued with it.
  void SendReply(std::unique_lock<std::mutex>& lock, const Effects::Reply& reply, bool garble);
  void Emit(std::uint8_t code, const std::vector<std::uint8_t>& data, bool garble);
  void Notify();
  void WorkerLoop();
  bool Idle() const;
  // Writes the outstanding message (mutex_ released meanwhile); its
  // acknowledgement time-out starts when the write is done.
  void SendOutstanding(std::unique_lock<std::mutex>& lock);

  const SimOptions options_;

  // rxMutex_ guards the decoder only. mutex_ is never held while bytes are
  // written; outputMutex_ (recursive: a sink may feed the device again) is
  // taken before observerMutex_.
  std::mutex rxMutex_;
  FrameCodec rxCodec_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idleCv_;
  DeviceModel model_;
  std::map<int, Failure> failures_;
  std::map<int, int> sends_;
  std::map<int, int> acks_;
  std::map<int, int> sent_;
  int badFrames_ = 0;
  std::vector<Task> schedule_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t foreignStream_ = 0;  // the running stream of kForeignReplies
  std::deque<DeviceMessage> outbox_;
  std::optional<Outstanding> outstanding_;
  std::uint64_t nextMessageId_ = 0;
  int repliesInFlight_ = 0;
  int messagesInFlight_ = 0;  // being written without waiting for an acknowledgement
  bool wake_ = false;
  bool stop_ = false;

  std::recursive_mutex outputMutex_;
  FrameCodec txCodec_;
  Output sink_;

  std::mutex observerMutex_;
  FrameObserver observer_;

  std::thread worker_;
};

}  // namespace lumo::sim
