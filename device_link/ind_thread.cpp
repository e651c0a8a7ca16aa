/*
 * Runs one worker thread that drains a queue of posted items and turns each into a lamp state, a
 * sink call, a status line or a window message. The Post methods pack their arguments into an Item
 * and return; Run takes the items in order and Dispatch hands each to its handler. mutex_ guards
 * the queue and the run flags, sinkMutex_ guards the sink pointers, and the lamp states are
 * atomics that other threads can read without a lock. Posted items are taken only between Start
 * and Quit.
 */
#include "device_link/ind_thread.h"

#include "platform/trace.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr Clock::Duration kLampThreadStopWait{2000};

// Conditions on one status byte of an extension state.
enum class Byte { kAny, kZero, kNotZero, kOne, kTwo, kZeroOrThreeUp, kThreeUp };

bool Matches(Byte condition, std::uint8_t value) {
  switch (condition) {
    case Byte::kAny:
      return true;
    case Byte::kZero:
      return value == 0;
    case Byte::kNotZero:
      return value != 0;
    case Byte::kOne:
      return value == 1;
    case Byte::kTwo:
      return value == 2;
    case Byte::kZeroOrThreeUp:
      return value == 0 || value >= 3;
    case Byte::kThreeUp:
      return value >= 3;
  }
  return false;
}

enum class Action { kNone, kOffHookLine, kCallWithName, kCallEnded, kPartnerAnswered };

// s1, s2 and s3 are tested against status[0], status[1] and status[2], and all three must match.
struct LampRule {
  Byte s1, s2, s3;
  int lamp;
  Action action;
};

// The lamp of an extension and what its new state means, first match wins.
constexpr LampRule kLampRules[] = {
    {Byte::kOne, Byte::kAny, Byte::kAny, CIndThread::kLampOffHook, Action::kOffHookLine},
    {Byte::kTwo, Byte::kAny, Byte::kAny, CIndThread::kLampAbsent, Action::kNone},
    {Byte::kZero, Byte::kNotZero, Byte::kZero, CIndThread::kLampDialling, Action::kNone},
    {Byte::kZeroOrThreeUp, Byte::kZero, Byte::kNotZero, CIndThread::kLampRinging,
     Action::kCallWithName},
    {Byte::kZeroOrThreeUp, Byte::kNotZero, Byte::kNotZero, CIndThread::kLampConnected,
     Action::kPartnerAnswered},
    {Byte::kZero, Byte::kZero, Byte::kZero, CIndThread::kLampIdle, Action::kCallEnded},
    {Byte::kThreeUp, Byte::kAny, Byte::kZero, CIndThread::kLampIdle, Action::kCallEnded},
};

// For status {0, 0, 5} the first three rules fail and the fourth gives kLampRinging with
// kCallWithName. The table covers every combination of the three bytes without overlap, so nullptr
// can only come back after a rule is changed or removed.
const LampRule* FindLampRule(const std::array<std::uint8_t, 3>& s) {
  for (const LampRule& rule : kLampRules) {
    if (Matches(rule.s1, s[0]) && Matches(rule.s2, s[1]) && Matches(rule.s3, s[2])) return &rule;
  }
  return nullptr;
}

bool ValidExtension(int extension) {
  return extension >= 0 && extension < kExtensionCount;
}

}  // namespace

CIndThread::CIndThread(const UiServices& ui) : ui_(ui) {
  // The member initializer leaves the lamps at 0, which is kLampIdle, so the unreported state has
  // to be stored explicitly.
  for (auto& lamp : lampState_) lamp.store(kLampNotReported);
}

void CIndThread::SetUnreportedLampsIdle() {
  for (auto& lamp : lampState_) {
    // Set anew for each lamp, because a failed exchange overwrites expected with the value it
    // found.
    int expected = kLampNotReported;
    // The exchange is atomic so that a state the indication thread stores at the same moment is
    // not replaced by idle.
    lamp.compare_exchange_strong(expected, kLampIdle);
  }
}

CIndThread::~CIndThread() {
  Quit();
}

void CIndThread::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  thread_ = std::thread(&CIndThread::Run, this);
}

bool CIndThread::IsRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

// The quit item goes behind everything already queued, so earlier messages are still handled. It
// must not be called on the indication thread, which would then join itself. After the join, Start
// can run a new thread.
void CIndThread::Quit() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    queue_.push_back(Item{0, 0, Quit_{}});
    running_ = false;  // nothing posted after the quit message is taken
  }
  changed_.notify_all();
  // Joined without mutex_ held, since Run needs that mutex to take the quit item.
  if (thread_.joinable()) thread_.join();
}

void CIndThread::Post(Item item) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    queue_.push_back(std::move(item));
  }
  // Run and WaitIdle wait on the same condition variable, so waking a single waiter could reach
  // the wrong one.
  changed_.notify_all();
}

void CIndThread::PostMainWindowKnown() {
  Post(Item{kMainWindowKnown, 0, std::monostate{}});
}

void CIndThread::PostExtensionState(int extension, ExtensionRecord record) {
  Post(Item{kExtensionState, extension, std::move(record)});
}

void CIndThread::PostStatusText(int extension, std::uint16_t stringId) {
  Post(Item{kStatusText, extension, stringId});
}

void CIndThread::PostChargeRecord(ReportedCharge charge) {
  Post(Item{kChargeRecord, 0, std::move(charge)});
}

void CIndThread::PostDiversionEntry(ExchangeDiversionEntry entry, ExchangeDiversionSink* sink) {
  Post(Item{kDiversionEntry, 0, DiversionRecord{std::move(entry), sink}});
}

void CIndThread::PostCallWaitingState(int extension, std::optional<std::string> name) {
  Post(Item{kCallWaitingState, extension, std::move(name)});
}

// An empty queue is not enough, because Run removes an item before handling it; busy_ covers that
// gap. Called from a handler, the condition could not become true, as busy_ stays set until the
// handler returns.
bool CIndThread::WaitIdle(Clock::Duration logicalTimeout) {
  std::unique_lock lock(mutex_);
  return GetClock().WaitFor(lock, changed_, logicalTimeout,
                            [this] { return queue_.empty() && !busy_; });
}

int CIndThread::LampState(int extension) const {
  return ValidExtension(extension) ? lampState_[extension].load() : kLampIdle;
}

void CIndThread::Run() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty(); });
      item = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    // Quit is recognised by its payload type, so its message number 0 has no meaning.
    bool quit = std::holds_alternative<Quit_>(item.payload);
    // Dispatched without mutex_ held, so other threads can go on posting while a handler runs.
    if (!quit) Dispatch(item);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    changed_.notify_all();
    if (quit) break;
  }
  // Runs before the thread ends, so Quit returns only after the lamp thread has been told to stop.
  StopLampThread();
}

// Each case reads the payload type that the matching Post method stored. A message paired with
// another type makes std::get throw, so change both sides together.
void CIndThread::Dispatch(Item& item) {
  switch (item.message) {
    case kMainWindowKnown:
      OnMainWindowKnown();
      break;
    case kExtensionState:
      OnExtensionState(item.extension, std::get<ExtensionRecord>(item.payload));
      break;
    case kStatusText:
      OnStatusText(item.extension, std::get<std::uint16_t>(item.payload));
      break;
    case kChargeRecord:
      OnChargeRecord(std::get<ReportedCharge>(item.payload));
      break;
    case kDiversionEntry:
      OnDiversionEntry(std::get<DiversionRecord>(item.payload));
      break;
    case kCallWaitingState:
      OnCallWaitingState(item.extension, std::get<std::optional<std::string>>(item.payload));
      break;
    default:
      break;
  }
}

void CIndThread::OnMainWindowKnown() {
  mainWindowKnown_ = true;
  LampThreadControl* lamps = lamps_.load();
  // The flag keeps a repeated message from starting the lamp thread twice. Without a control set,
  // nothing starts until a later kMainWindowKnown arrives.
  if (lamps != nullptr && !lampThreadStarted_) {
    lamps->StartLampThread();
    lampThreadStarted_ = true;
  }
}

void CIndThread::StopLampThread() {
  LampThreadControl* lamps = lamps_.load();
  if (lampThreadStarted_ && lamps != nullptr) lamps->StopLampThread(kLampThreadStopWait);
  // Cleared so that a restarted indication thread can start the lamp thread again.
  lampThreadStarted_ = false;
}

// The index is not checked here; callers must have passed it through ValidExtension.
void CIndThread::SetLamp(int extension, int state) {
  lampState_[extension].store(state);
}

template <typename Notify>
void CIndThread::NotifyCallSink(Notify notify) {
  // All three sink setters take this same mutex, so no sink may call any of them from inside a
  // callback.
  std::lock_guard lock(sinkMutex_);
  if (callSink_ != nullptr) notify(*callSink_);
}

void CIndThread::OnExtensionState(int extension, const ExtensionRecord& record) {
  if (!ValidExtension(extension)) return;
  const LampRule* rule = FindLampRule(record.status);
  if (rule == nullptr) return;
  // Stored before anyone is notified, so a receiver that asks for LampState does not find the
  // state from before this event.
  SetLamp(extension, rule->lamp);
  switch (rule->action) {
    case Action::kNone:
      break;
    case Action::kOffHookLine:
      ui_.AddStatusEntry(LoadString(StringId::kOffHookLine), extension);
      break;
    case Action::kCallWithName:
      NotifyCallSink([&](CallEventSink& sink) { sink.OnIncomingCall(extension, record.name); });
      ui_.PostWindowMessage(WindowMessage::kCallStateChanged, extension, record.name);
      break;
    case Action::kCallEnded:
      NotifyCallSink([&](CallEventSink& sink) { sink.OnCallEnded(extension); });
      ui_.PostWindowMessage(WindowMessage::kCallStateChanged, extension, std::nullopt);
      break;
    case Action::kPartnerAnswered:
      NotifyCallSink([&](CallEventSink& sink) { sink.OnPartnerAnswered(extension, record.name); });
      ui_.PostWindowMessage(WindowMessage::kPartnerAnswered, extension, record.name);
      break;
  }
}

void CIndThread::OnStatusText(int extension, std::uint16_t stringId) {
  // Id 0 stands for no text; an id that the string table lacks is dropped silently below.
  if (stringId == 0 || !ValidExtension(extension)) return;
  std::optional<std::string> text = StringTable::Instance().Find(stringId);
  if (text) ui_.AddStatusEntry(*text, extension);
}

void CIndThread::SetChargeRecordSink(ChargeRecordSink* sink) {
  std::lock_guard lock(sinkMutex_);
  chargeSink_ = sink;
}

void CIndThread::SetExchangeDiversionSink(ExchangeDiversionSink* sink) {
  std::lock_guard lock(sinkMutex_);
  diversionSink_ = sink;
}

void CIndThread::SetCallEventSink(CallEventSink* sink) {
  std::lock_guard lock(sinkMutex_);
  callSink_ = sink;
}

void CIndThread::OnChargeRecord(const ReportedCharge& charge) {
  {
    std::lock_guard lock(sinkMutex_);
    if (chargeSink_ == nullptr) {
      Trace("Charge record of extension %d dropped: no charge table.\n", charge.extension);
      return;
    }
    chargeSink_->OnChargeRecord(charge);
  }
  // Posted after the sink has taken the record and sinkMutex_ is released, and not at all for a
  // dropped record.
  ui_.PostWindowMessage(WindowMessage::kChargeRecordAdded, 0);
}

// record.sink is only compared as a pointer until it proves to be the registered page; the lock
// keeps that page registered during the call.
void CIndThread::OnDiversionEntry(const DiversionRecord& record) {
  std::lock_guard lock(sinkMutex_);
  // The page that asked may have gone while the entry was queued.
  if (record.sink == nullptr || record.sink != diversionSink_) return;
  record.sink->OnDiversionEntry(record.entry.msn, record.entry.destination, record.entry.byte1,
                                record.entry.kind);
}

void CIndThread::OnCallWaitingState(int extension, const std::optional<std::string>& name) {
  if (!ValidExtension(extension)) return;
  // Without a name the lamp goes back to off hook, not idle. An empty name still counts as present
  // and shows call waiting.
  SetLamp(extension, name ? kLampCallWaiting : kLampOffHook);
  NotifyCallSink([&](CallEventSink& sink) { sink.OnCallWaiting(extension, name); });
  ui_.PostWindowMessage(WindowMessage::kCallWaiting, extension, name);
}

}  // namespace lumo
