#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/call_hooks/hook_environment.h"
#include "app/call_hooks/hook_event.h"
#include "app/call_hooks/hook_queue.h"
#include "app/caller_naming.h"
#include "device_link/call_event_sink.h"
#include "device_link/charge_record_sink.h"

namespace lumo {

// The user's call hooks: executables in the hooks folder named after an
// event ("ring", "call-waiting", "answered", "call-ended", "charge-record")
// that run on each such event with its facts in their environment (see
// HookEnvironment), in the background. It observes the indication thread's
// call events and stands in front of the charge table as the link's charge
// record sink: each record goes on to the table first, then runs the hook
// (a charge record means that a call with charges ended). Every event only
// takes a place in its event's queue (HookQueue), so the indication thread
// never waits; the name and the amount are found on the hook's worker, and
// only when the hook is there.
class CallHooks final : public CallEventSink, public ChargeRecordSink {
 public:
  struct Options {
    std::string folder = DefaultFolder();
    // The name found for a number; none: no LUMO_NAME. Called on the worker
    // threads, never on the indication thread.
    CallerNaming naming;
    // The amount of a charge record's units; none or no value: no LUMO_AMOUNT.
    std::function<std::optional<double>(unsigned units)> amountOf;
    ChargeRecordSink* chargeTable = nullptr;  // where charge records go first
    HookQueue::Limits limits;
  };

  // $XDG_CONFIG_HOME/lumo-config/hooks (~/.config/lumo-config/hooks).
  static std::string DefaultFolder();

  explicit CallHooks(Options options);
  ~CallHooks() override;
  CallHooks(const CallHooks&) = delete;
  CallHooks& operator=(const CallHooks&) = delete;

  // CallEventSink, on the indication thread. A call waiting that is over
  // runs no hook. An answer without a partner's number, and the end of a
  // call, carry the number of the call's ring or answer.
  void OnIncomingCall(int extension, const std::string& caller) override;
  void OnCallEnded(int extension) override;
  void OnCallWaiting(int extension, const std::optional<std::string>& caller) override;
  void OnPartnerAnswered(int extension, const std::string& partner) override;
  // ChargeRecordSink, on the indication thread.
  void OnChargeRecord(const ReportedCharge& charge) override;

  // The program ends: running hooks keep what is left of their time limit,
  // waiting events run while there is time, and this returns within one
  // time limit. Later events are dropped.
  void Stop();

  // Until no event is waiting or running (tests, tools).
  bool WaitIdle(Clock::Duration logicalTimeout);

 private:
  void Post(HookFacts facts);
  std::vector<std::string> EnvironmentOf(const HookFacts& facts) const;
  HookQueue& Queue(HookEvent event) { return *queues_[static_cast<int>(event)]; }
  void Remember(int extension, const std::string& number);
  std::string Forget(int extension);
  std::string Remembered(int extension) const;

  const Options options_;
  const HookEnvironment environment_;
  std::array<std::unique_ptr<HookQueue>, kHookEventCount> queues_;
  // The number of each extension's current call (indication thread only).
  std::array<std::string, 4> lastNumbers_;
};

}  // namespace lumo
