/*
 * Bytes passed to Receive become frames, and HandleFrame runs each request through the model and
 * writes the immediate reply on the calling thread. What the model wants done later comes back as
 * Effects, which Apply turns into scheduled steps and queued messages for the worker thread. The
 * worker runs due steps, repeats unacknowledged messages and sends the next queued one; injected
 * events join the same path through Apply. One mutex guards the model, the queues and the
 * counters, and it is released around every write, so state read before a write may have changed
 * after it.
 */
#include "sim/sim_device.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/trace.h"

namespace lumo::sim {

namespace {

constexpr std::uint8_t kDeviceAddress = 0xFF;
// Upper bound of one worker wait when nothing is due; Notify ends the wait earlier.
constexpr Clock::Duration kIdleWait{60000};

// Bit 0x40 separates acknowledgements from requests: 0xE3, the answer to message 0xA3, has it set,
// request 0x89 does not.
bool IsAcknowledgement(std::uint8_t code) {
  return (code & 0x40) != 0;
}

std::string DeviceText(const std::string& utf8) {
  return FromUtf8(utf8, CodePage::Cp1252);
}

// Makes a frame's FCS wrong: the last FCS byte before the closing flag is
// changed so that it stays an ordinary byte (or an ordinary escaped byte).
void GarbleFrame(std::vector<std::uint8_t>& frame) {
  // The code below reads the last three bytes, so a shorter frame is left as it is.
  if (frame.size() < 4) return;
  std::uint8_t& last = frame[frame.size() - 2];
  // After an escape byte, the last FCS byte is the second half of a pair, and the pair must stay
  // one.
  const bool escaped = frame[frame.size() - 3] == FrameCodec::kEscape;
  std::uint8_t changed = static_cast<std::uint8_t>(last ^ 0x01);
  // An unescaped byte must not turn into one that needs escaping, or the receiver would see a
  // different frame structure instead of a wrong checksum. Flipping another bit avoids that value.
  if (!escaped && FrameCodec::NeedsEscape(changed))
    changed = static_cast<std::uint8_t>(last ^ 0x40);
  last = changed;
}

// Rounds up and gives at least one tick: 2.3 ticks left become 3, and a moment already past
// becomes 1. Rounding down would wake the worker just before the due time and make it spin on zero
// waits.
Clock::Duration Until(Clock::TimePoint from, Clock::TimePoint to) {
  auto left = std::chrono::ceil<Clock::Duration>(to - from);
  return std::max(left, Clock::Duration(1));
}

}  // namespace

// The order of the members matters here. options_ is declared before model_, so it is copied
// before the argument is moved away, and worker_ is declared last, so the thread starts when
// everything it uses exists.
SimDevice::SimDevice(SimOptions options)
    : options_(options), model_(std::move(options)), worker_([this] { WorkerLoop(); }) {}

// The worker tests stop_ at the top of its loop, so a write in progress is finished while messages
// still queued are dropped. The join must come before the members are destroyed.
SimDevice::~SimDevice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

void SimDevice::SetOutput(Output sink) {
  std::lock_guard<std::recursive_mutex> lock(outputMutex_);
  sink_ = std::move(sink);
}

void SimDevice::SetFrameObserver(FrameObserver observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  observer_ = std::move(observer);
}

void SimDevice::Receive(const std::uint8_t* bytes, std::size_t length) {
  // Frames are handled after the decoder's lock is released, so a sink that
  // answers from inside a write (an acknowledging test peer) cannot deadlock.
  std::vector<std::vector<std::uint8_t>> frames;
  // Counted locally and added later, so that rxMutex_ and mutex_ are never held together.
  int badFrames = 0;
  {
    std::lock_guard<std::mutex> rx(rxMutex_);
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t* payload = nullptr;
      std::size_t payloadLength = 0;
      FrameCodec::DecodeResult result = rxCodec_.Decode(0, bytes[i], &payload, &payloadLength);
      if (result == FrameCodec::kFrameError) {
        ++badFrames;
      } else if (result == FrameCodec::kFrameComplete) {
        // Copied at once, so the collected frames do not depend on the decoder while further bytes
        // are decoded.
        frames.emplace_back(payload, payload + payloadLength);
      }
    }
  }
  if (badFrames > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    badFrames_ += badFrames;
  }
  // Handled in order of arrival; an immediate reply has been written when Receive returns.
  for (const auto& frame : frames) HandleFrame(frame);
}

// The payload holds one byte that is skipped here, then the code, then the data. The data may be
// empty.
void SimDevice::HandleFrame(const std::vector<std::uint8_t>& payload) {
  if (payload.size() < 2) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++badFrames_;
    return;
  }
  const std::uint8_t code = payload[1];
  const std::vector<std::uint8_t> data(payload.begin() + 2, payload.end());
  {
    // The observer is told before failure modes are looked at, so it also sees requests that are
    // then dropped.
    std::lock_guard<std::mutex> lock(observerMutex_);
    if (observer_) observer_(true, code, data);
  }

  std::unique_lock<std::mutex> lock(mutex_);
  if (IsAcknowledgement(code)) {
    ++acks_[code];
    // An acknowledgement only clears the message it belongs to: 0xE3 clears an outstanding 0xA3.
    // One for another code is counted and has no further effect.
    if (outstanding_ && (outstanding_->message.code | 0x40) == code) {
      outstanding_.reset();
      Notify();
    }
    return;
  }
  // Counted before TakeRequest, so sends that a failure mode swallows are included.
  ++sends_[code];
  ++foreignStream_;  // every request ends the foreign replies of the one before
  Failure* failure = nullptr;
  if (!TakeRequest(code, &failure)) return;

  Effects fx;
  // The model is not asked at all in this mode. Request 0x89 gets reply code 0xC9 with the low
  // byte of param as its only data.
  if (failure != nullptr && failure->mode == SimFailure::kReplyStatus) {
    fx.SetReply(static_cast<std::uint8_t>(code | 0x40),
                {static_cast<std::uint8_t>(failure->param)});
  } else {
    model_.HandleRequest(code, data, fx);
  }
  // Called once per request, because it counts garbled replies. It comes before Apply, which
  // attaches the damage to later steps so that a delayed reply is damaged too.
  const ReplyDamage damage = DamageFor(failure);
  // Messages are queued before the reply is written, but mutex_ stays held until SendReply has
  // raised repliesInFlight_, so the worker cannot send them ahead of the reply.
  Apply(fx, damage);
  if (fx.reply) {
    Damage(damage, *fx.reply);
    SendReply(lock, *fx.reply, damage.garble);
  }
}

// On success *failure stays null when no mode applies. Otherwise it points into failures_ and is
// valid only while mutex_ is held.
bool SimDevice::TakeRequest(std::uint8_t code, Failure** failure) {
  // A restarting device hears nothing.
  if (model_.Restarting()) return false;
  auto it = failures_.find(code);
  // A mode set for this very code wins over the general one under -1.
  if (it == failures_.end()) it = failures_.find(-1);
  if (it == failures_.end()) return true;
  Failure& f = it->second;
  *failure = &f;
  switch (f.mode) {
    case SimFailure::kSilent:
      return false;
    case SimFailure::kForeignReplies:
      StartForeignReplies(code, f.param);
      return false;
    case SimFailure::kAnswerOnNthSend: {
      // Counted per request code, also under the mode for every code: sends
      // 1..n-1 are lost, the n-th is taken.
      int& lost = f.lostSends[code];
      // With param 3 the first two sends raise lost to 1 and 2; at the third, 2 + 1 < 3 is false
      // and the request is taken. A param of 1 or less takes every send.
      if (lost + 1 < std::max(f.param, 1)) {
        ++lost;
        return false;
      }
      // Starting again from zero makes the next group of n sends behave the same way.
      lost = 0;
      return true;
    }
    default:
      return true;
  }
}

void SimDevice::StartForeignReplies(std::uint8_t code, int everyMs) {
  // Request 0x09 would be answered with 0x49, so 0xC9 is sent; request 0x89 would be answered with
  // 0xC9, so 0x49 is sent.
  const auto foreign = static_cast<std::uint8_t>((code | 0x40) ^ 0x80);
  // At least one tick, so that a zero or negative param cannot make the steps due at once.
  const Clock::Duration every(std::max(everyMs, 1));
  schedule_.push_back({GetClock().Now() + every,
                       nextSequence_++,
                       ForeignReply(foreignStream_, foreign, every, kForeignReplyLimit),
                       {}});
  Notify();
}

// Each step sends one reply and schedules the next with left reduced by one, so starting at 20
// gives 20 replies. The steps run on the worker under mutex_, which makes reading foreignStream_
// sound; a step of an ended stream does nothing and schedules no successor.
Effects::Action SimDevice::ForeignReply(std::uint64_t stream, std::uint8_t code,
                                        Clock::Duration every, int left) {
  return [this, stream, code, every, left](Effects& fx) {
    if (stream != foreignStream_) return;  // a later request ended the stream
    fx.SetReply(code, {0});
    if (left > 1) fx.After(every, ForeignReply(stream, code, every, left - 1));
  };
}

SimDevice::ReplyDamage SimDevice::DamageFor(Failure* failure) {
  ReplyDamage damage;
  if (failure == nullptr) return damage;
  // Clamped at 0 because a negative keep means that nothing is cut.
  if (failure->mode == SimFailure::kShortReply) damage.keep = std::max(failure->param, 0);
  if (failure->mode == SimFailure::kNoStatusReply) damage.noStatus = true;
  if (failure->mode == SimFailure::kGarbleReply) {
    damage.garble = true;
    // A limited number of garbled replies: the mode ends after the last one.
    if (failure->param > 0 && ++failure->count >= failure->param) {
      // The count is raised before the comparison: with param 2 the second garbled reply switches
      // the mode off and is still garbled itself.
      failure->mode = SimFailure::kNone;
    }
  }
  return damage;
}

void SimDevice::Damage(const ReplyDamage& damage, Effects::Reply& reply) {
  if (damage.noStatus) reply.data.clear();
  // The extra 1 is the status byte: keep 2 cuts a reply of 6 bytes to 3. The size test makes sure
  // that resize never lengthens a short or already emptied reply.
  if (damage.keep >= 0 && reply.data.size() > 1 + static_cast<std::size_t>(damage.keep)) {
    reply.data.resize(1 + static_cast<std::size_t>(damage.keep));
  }
}

// Leaves fx.reply to the caller, since writing it needs mutex_ released.
void SimDevice::Apply(Effects& fx, const ReplyDamage& damage) {
  const Clock::TimePoint now = GetClock().Now();
  // Dropping comes first, so that only older work is lost and the steps and messages of these same
  // effects survive.
  if (fx.dropQueuedMessages) {
    outbox_.clear();
    outstanding_.reset();
    schedule_.clear();
  }
  for (Effects::Later& later : fx.later) {
    // All delays count from the same moment, not from one another. The sequence number keeps steps
    // with equal due times in the order they were added.
    schedule_.push_back({now + later.delay, nextSequence_++, std::move(later.action), damage});
  }
  for (DeviceMessage& message : fx.messages) outbox_.push_back(std::move(message));
  fx.later.clear();
  fx.messages.clear();
  Notify();
}

// Expects the lock held and returns with it held. The count keeps the worker from starting a
// queued message, and Idle from reporting true, while the lock is open; it is a counter because
// the worker and a receiving thread can each be writing a reply.
void SimDevice::SendReply(std::unique_lock<std::mutex>& lock, const Effects::Reply& reply,
                          bool garble) {
  ++sent_[reply.code];
  ++repliesInFlight_;
  lock.unlock();
  Emit(reply.code, reply.data, garble);
  lock.lock();
  --repliesInFlight_;
  // Wakes the worker, which may have passed over the outbox because of this reply.
  Notify();
}

// Must be called without mutex_, since the sink may feed an answer straight back into Receive.
// outputMutex_ covers both building and writing, so frames from different threads do not mix.
void SimDevice::Emit(std::uint8_t code, const std::vector<std::uint8_t>& data, bool garble) {
  std::lock_guard<std::recursive_mutex> lock(outputMutex_);
  const std::uint8_t* frame = nullptr;
  std::size_t frameLength = 0;
  if (!txCodec_.BuildFrame(kDeviceAddress, code, data.data(), data.size(), &frame, &frameLength)) {
    Trace("sim: cannot frame code %02X with %zu data bytes\n", code, data.size());
    return;
  }
  // The copy can be garbled, and it stays intact if the sink re-enters and txCodec_ builds another
  // frame.
  std::vector<std::uint8_t> bytes(frame, frame + frameLength);
  if (garble) GarbleFrame(bytes);
  {
    // Released before the sink runs: a sink that feeds the device again leads to HandleFrame,
    // which locks this non-recursive mutex itself. The observer gets the code and data as they
    // were before any garbling.
    std::lock_guard<std::mutex> observe(observerMutex_);
    if (observer_) observer_(false, code, data);
  }
  if (sink_) sink_(bytes.data(), bytes.size());
}

// Call with mutex_ held. The worker's wait tests wake_, so a notification without the flag would
// leave it asleep.
void SimDevice::Notify() {
  wake_ = true;
  cv_.notify_all();
  idleCv_.notify_all();
}

// The in-flight counts are needed because a message leaves the outbox before its write is
// finished.
bool SimDevice::Idle() const {
  return outbox_.empty() && !outstanding_ && schedule_.empty() && repliesInFlight_ == 0 &&
         messagesInFlight_ == 0;
}

// Each pass does at most one piece of work and then starts over, because the lock may have been
// open and the clock has moved on. Due steps come first, then an expired acknowledgement, then a
// new message; only when none applies does the thread wait.
void SimDevice::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // Cleared under the lock before the state is examined, so a Notify that comes later in the
    // pass is not lost.
    wake_ = false;
    Clock& clock = GetClock();
    const Clock::TimePoint now = clock.Now();

    auto due =
        std::min_element(schedule_.begin(), schedule_.end(), [](const Task& a, const Task& b) {
          return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
    if (due != schedule_.end() && due->due <= now) {
      // Taken out of the schedule before it runs, because Apply may add to or clear schedule_ and
      // so invalidate the iterator.
      Task task = std::move(*due);
      schedule_.erase(due);
      Effects fx;
      task.action(fx);
      // The damage is handed on to steps this one schedules, so it reaches the reply however many
      // steps away it is.
      Apply(fx, task.damage);
      if (fx.reply) {
        Damage(task.damage, *fx.reply);
        SendReply(lock, *fx.reply, task.damage.garble);
      }
      continue;
    }

    if (outstanding_ && outstanding_->deadline <= now) {
      // The first send already counts. With messageSends 3, the first two time-outs lead to sends
      // 2 and 3, and the third time-out gives the message up.
      if (outstanding_->sends >= options_.messageSends) {
        Trace("sim: message %02X not acknowledged after %d sends\n", outstanding_->message.code,
              outstanding_->sends);
        outstanding_.reset();
        idleCv_.notify_all();
        continue;
      }
      ++outstanding_->sends;
      SendOutstanding(lock);
      continue;
    }

    // Messages wait behind a reply that is being written and behind the
    // message whose acknowledgement is due.
    if (!outstanding_ && !outbox_.empty() && repliesInFlight_ == 0) {
      DeviceMessage message = std::move(outbox_.front());
      outbox_.pop_front();
      // A message that needs no acknowledgement, or any message when messageSends is 1 or less, is
      // written once and forgotten.
      if (message.needsAck && options_.messageSends > 1) {
        outstanding_ =
            Outstanding{std::move(message), ++nextMessageId_, 1, Clock::TimePoint::max()};
        SendOutstanding(lock);
      } else {
        ++sent_[message.code];
        // The message is now in neither outbox_ nor outstanding_, so without this count WaitIdle
        // could return during the write.
        ++messagesInFlight_;
        lock.unlock();
        Emit(message.code, message.data, false);
        lock.lock();
        --messagesInFlight_;
      }
      idleCv_.notify_all();
      continue;
    }

    Clock::Duration wait = kIdleWait;
    // The nearest event limits the wait: a step due in 300 and an acknowledgement due in 1000 give
    // 300. The iterator is still valid, since every branch that changes the schedule has continued
    // the loop.
    if (due != schedule_.end()) wait = std::min(wait, Until(now, due->due));
    if (outstanding_) wait = std::min(wait, Until(now, outstanding_->deadline));
    clock.WaitFor(lock, cv_, wait, [this] { return stop_ || wake_; });
  }
}

void SimDevice::SendOutstanding(std::unique_lock<std::mutex>& lock) {
  // Message and id are copied because an acknowledgement or a dropped queue can clear outstanding_
  // during the write.
  const DeviceMessage message = outstanding_->message;
  const std::uint64_t id = outstanding_->id;
  // No resend while the write is in progress; an acknowledgement that comes
  // during the write clears the message at once.
  outstanding_->deadline = Clock::TimePoint::max();
  ++sent_[message.code];
  lock.unlock();
  Emit(message.code, message.data, false);
  lock.lock();
  // If the message was cleared meanwhile, no time-out may be started for it.
  if (outstanding_ && outstanding_->id == id) {
    outstanding_->deadline = GetClock().Now() + options_.ackTimeout;
  }
}

// The event runs with mutex_ held, so it must not call the device's own public methods that lock
// it. Its effects are applied even when it returns false, and failure modes do not touch them.
bool SimDevice::Inject(const std::function<bool(CallModel&, Effects&)>& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (model_.Restarting()) return false;
  Effects fx;
  const bool done = event(model_.Calls(), fx);
  Apply(fx, {});
  return done;
}

bool SimDevice::RingExtension(int ext, const std::string& caller) {
  const std::string text = DeviceText(caller);
  return Inject([&](CallModel& calls, Effects& fx) { return calls.Ring(ext, text, fx); });
}

bool SimDevice::Answer(int ext) {
  return Inject([&](CallModel& calls, Effects& fx) { return calls.Answer(ext, fx); });
}

bool SimDevice::HangUp(int ext) {
  return Inject([&](CallModel& calls, Effects& fx) { return calls.HangUp(ext, fx); });
}

bool SimDevice::CallWaiting(int ext, const std::string& caller) {
  const std::string text = DeviceText(caller);
  return Inject([&](CallModel& calls, Effects& fx) { return calls.CallWaiting(ext, text, fx); });
}

bool SimDevice::EndCallWaiting(int ext) {
  return Inject([&](CallModel& calls, Effects& fx) { return calls.EndCallWaiting(ext, fx); });
}

bool SimDevice::EndCall(int ext, int units, int seconds, const std::string& number) {
  const std::string text = DeviceText(number);
  // Negative values become 0 before the cast; -5 would otherwise turn into 4294967291.
  const auto u = static_cast<std::uint32_t>(std::max(units, 0));
  const auto s = static_cast<std::uint32_t>(std::max(seconds, 0));
  return Inject([&](CallModel& calls, Effects& fx) { return calls.EndCall(ext, u, s, text, fx); });
}

bool SimDevice::SetPresent(int ext, bool present) {
  return Inject([&](CallModel& calls, Effects& fx) { return calls.SetPresent(ext, present, fx); });
}

// Goes around the model, so it works in any state, even during a restart.
void SimDevice::SendRaw(std::uint8_t code, std::vector<std::uint8_t> data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The mask tests the top two bits for 10: 0xA3 gives 0x80 and waits, while 0xE3 gives 0xC0, 0x49
  // gives 0x40, and neither waits.
  const bool needsAck = (code & 0xC0) == 0x80 && code != kRestartMessage;
  outbox_.push_back({code, std::move(data), needsAck});
  Notify();
}

// Bypasses framing, so neither the observer nor the sent counters notice these bytes.
void SimDevice::SendLineBytes(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::recursive_mutex> lock(outputMutex_);
  if (sink_) sink_(bytes.data(), bytes.size());
}

void SimDevice::SetFailure(int command, SimFailure mode, int param) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode == SimFailure::kNone) {
    failures_.erase(command);
  } else {
    // Replaces the whole entry, so setting a mode again restarts its counts of garbled replies and
    // lost sends.
    failures_[command] = Failure{mode, param, 0, {}};
  }
}

// Foreign replies already scheduled carry on, as they depend on foreignStream_ and not on this
// map.
void SimDevice::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

namespace {
// Uses find so that asking for an unknown code gives 0 without adding an entry.
int CountOf(const std::map<int, int>& counts, int key) {
  auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}
}  // namespace

int SimDevice::SendsReceived(int command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(sends_, command);
}

int SimDevice::AcksReceived(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(acks_, code);
}

int SimDevice::BadFramesReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return badFrames_;
}

int SimDevice::FramesSent(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(sent_, code);
}

// Only the statistics are cleared; the counts inside the failure modes keep their progress.
void SimDevice::ResetCounters() {
  std::lock_guard<std::mutex> lock(mutex_);
  sends_.clear();
  acks_.clear();
  sent_.clear();
  badFrames_ = 0;
}

// Like the other state getters, this returns a copy made under mutex_: consistent in itself, but
// possibly outdated as soon as the lock is released.
SimConfig SimDevice::Config() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Config();
}

// Written straight into the model without Effects, so the change queues no message to the PC.
void SimDevice::SetConfig(const SimConfig& config) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.Config() = config;
}

SimConfig SimDevice::PermanentConfig() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.PermanentConfig();
}

StateFile::Status SimDevice::StorageStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.StorageStatus();
}

std::vector<ExchangeDiversions::Entry> SimDevice::ExchangeDiversionEntries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ExchangeDiversions::Entry> entries = model_.Exchange().Active();
  // Converts the local copy only; the model keeps its 8-bit texts.
  for (auto& entry : entries) {
    entry.msn = ToUtf8(entry.msn, CodePage::Cp1252);
    entry.destination = ToUtf8(entry.destination, CodePage::Cp1252);
  }
  return entries;
}

void SimDevice::ProgramExchangeDiversion(int kind, const std::string& msn,
                                         const std::string& destination) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.Exchange().Program(kind, DeviceText(msn), DeviceText(destination));
}

SimCharges SimDevice::Charges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Charges();
}

void SimDevice::SetCharges(const SimCharges& charges) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.Charges() = charges;
}

std::string SimDevice::IdentificationText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ToUtf8(model_.IdentificationText(), CodePage::Cp1252);
}

void SimDevice::SetIdentificationText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetIdentificationText(DeviceText(text));
}

int SimDevice::SelfTestCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.SelfTestCode();
}

void SimDevice::SetSelfTestCode(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetSelfTestCode(code);
}

void SimDevice::SetDate(std::optional<DeviceDate> date) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetDate(date);
}

ExtensionStatus SimDevice::Extension(int ext) const {
  std::lock_guard<std::mutex> lock(mutex_);
  ExtensionStatus status = model_.Calls().Status(ext);
  status.name = ToUtf8(status.name, CodePage::Cp1252);
  return status;
}

CallModel::Phase SimDevice::ExtensionPhase(int ext) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Calls().PhaseOf(ext);
}

bool SimDevice::CallWaitingActive(int ext) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Calls().IsWaiting(ext);
}

std::string SimDevice::GroupCallDigits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Calls().GroupCallDigits();
}

std::vector<std::vector<std::uint8_t>> SimDevice::UpdateRecords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.UpdateRecords();
}

std::size_t SimDevice::UpdateRecordCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.UpdateRecordCount();
}

int SimDevice::UpdateBlocksCompleted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.UpdateBlocksCompleted();
}

std::string SimDevice::FirmwareVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.FirmwareVersion();
}

std::string SimDevice::FirmwareDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.FirmwareDate();
}

void SimDevice::SetUpdateType(const std::string& type) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetUpdateType(type);
}

bool SimDevice::InUpdateMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.InUpdateMode();
}

int SimDevice::Restarts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Restarts();
}

// While this is true, requests are dropped and injected events refused, but acknowledgements are
// still processed because HandleFrame deals with them first.
bool SimDevice::Restarting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Restarting();
}

std::vector<int> SimDevice::ServiceTests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.ServiceTests();
}

// An unacknowledged message keeps the device busy until its sends are used up: with 3 sends and a
// time-out of 1000 that is about 3000 logical milliseconds, so a shorter wait returns false.
bool SimDevice::WaitIdle(Clock::Duration logicalTimeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return GetClock().WaitFor(lock, idleCv_, logicalTimeout, [this] { return Idle(); });
}

}  // namespace lumo::sim
