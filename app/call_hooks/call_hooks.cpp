/*
 * Turns call events and charge records into facts and posts them to one queue per kind of event.
 * The indication thread records the facts and the number of each extension's call; the environment
 * is built later, when the queue runs the posted function. That function uses this object, so the
 * queues must be stopped before its members go away.
 */
#include "app/call_hooks/call_hooks.h"

#include <ctime>
#include <utility>

#include "platform/registry/user_folders.h"

namespace lumo {

namespace {

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, where localtime would share one buffer among the
  // threads.
  localtime_r(&now, &local);
  return local;
}

HookFacts Facts(HookEvent event, int extension, std::string number) {
  HookFacts facts;
  facts.event = event;
  facts.extension = extension;
  facts.number = std::move(number);
  facts.time = LocalTimeNow();
  return facts;
}

}  // namespace

std::string CallHooks::DefaultFolder() {
  return UserFolders::ConfigHome() + "/lumo-config/hooks";
}

CallHooks::CallHooks(Options options)
    : options_(std::move(options)), environment_(HookEnvironment::FromProcess()) {
  for (int i = 0; i < kHookEventCount; ++i) {
    const char* name = kHookEventNames[i];
    queues_[i] = std::make_unique<HookQueue>(name, options_.folder + "/" + name, options_.limits);
  }
}

CallHooks::~CallHooks() {
  // Posted functions hold this pointer, so the workers are joined while the options and
  // environment still exist.
  Stop();
}

void CallHooks::Remember(int extension, const std::string& number) {
  if (extension >= 0 && extension < static_cast<int>(lastNumbers_.size())) {
    lastNumbers_[extension] = number;
  }
}

std::string CallHooks::Forget(int extension) {
  if (extension < 0 || extension >= static_cast<int>(lastNumbers_.size())) return std::string();
  // Taking the number also clears it, so the next call on this extension cannot inherit it.
  return std::exchange(lastNumbers_[extension], std::string());
}

std::string CallHooks::Remembered(int extension) const {
  if (extension < 0 || extension >= static_cast<int>(lastNumbers_.size())) return std::string();
  return lastNumbers_[extension];
}

void CallHooks::OnIncomingCall(int extension, const std::string& caller) {
  Remember(extension, caller);
  Post(Facts(HookEvent::kRing, extension, caller));
}

void CallHooks::OnCallEnded(int extension) {
  Post(Facts(HookEvent::kCallEnded, extension, Forget(extension)));
}

void CallHooks::OnCallWaiting(int extension, const std::optional<std::string>& caller) {
  if (caller) Post(Facts(HookEvent::kCallWaiting, extension, *caller));
}

void CallHooks::OnPartnerAnswered(int extension, const std::string& partner) {
  // An empty partner leaves the ring's number in place: after a ring from 123 and an answer
  // without a number, both the answered and the ended event carry 123.
  if (!partner.empty()) Remember(extension, partner);
  Post(Facts(HookEvent::kAnswered, extension, Remembered(extension)));
}

void CallHooks::OnChargeRecord(const ReportedCharge& charge) {
  if (options_.chargeTable) options_.chargeTable->OnChargeRecord(charge);
  HookFacts facts;
  facts.event = HookEvent::kChargeRecord;
  facts.extension = charge.extension;
  facts.number = charge.number;
  facts.units = charge.units;
  facts.duration = charge.duration;
  // The record's own time is used, not the time of its arrival.
  facts.time = charge.localTime;
  Post(std::move(facts));
}

void CallHooks::Post(HookFacts facts) {
  HookEvent event = facts.event;
  // The function owns its facts because it runs after this call has returned. It reads only const
  // members, never the remembered numbers, which may have changed by then.
  Queue(event).Post([this, facts = std::move(facts)] { return EnvironmentOf(facts); });
}

std::vector<std::string> CallHooks::EnvironmentOf(const HookFacts& facts) const {
  std::optional<std::string> name;
  if (options_.naming && !facts.number.empty()) name = options_.naming(facts.number);
  std::optional<double> amount;
  // Units of 0 count as present and are still priced; only missing units give no amount.
  if (options_.amountOf && facts.units) amount = options_.amountOf(*facts.units);
  return environment_.For(facts, name, amount);
}

void CallHooks::Stop() {
  // All queues share one deadline and are told to stop before any is joined. Joining each in turn
  // first would let the waits add up to one time limit per queue.
  Clock::TimePoint deadline = GetClock().Now() + options_.limits.timeLimit;
  for (auto& queue : queues_) queue->BeginStop(deadline);
  for (auto& queue : queues_) queue->Join();
}

bool CallHooks::WaitIdle(Clock::Duration logicalTimeout) {
  Clock::TimePoint end = GetClock().Now() + logicalTimeout;
  for (auto& queue : queues_) {
    // Each queue gets what the earlier ones left: of 5 seconds, a first wait of 3 leaves 2. Once
    // the time is used up, the rest are asked with a wait of 0.
    auto left = std::chrono::duration_cast<Clock::Duration>(end - GetClock().Now());
    if (!queue->WaitIdle(std::max(left, Clock::Duration(0)))) return false;
  }
  return true;
}

}  // namespace lumo
