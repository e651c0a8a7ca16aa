#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>

namespace lumo {

// The events that run a hook. Each hook is the executable named after its event.
enum class HookEvent : int { kRing, kCallWaiting, kAnswered, kCallEnded, kChargeRecord };
inline constexpr int kHookEventCount = 5;

inline constexpr std::array<const char*, kHookEventCount> kHookEventNames = {
    "ring", "call-waiting", "answered", "call-ended", "charge-record"};

inline const char* HookEventName(HookEvent event) {
  return kHookEventNames[static_cast<int>(event)];
}

// What is known of an event when it arises. The hook's worker adds the name
// found in the address book and the amount of the units before the hook runs.
struct HookFacts {
  HookEvent event = HookEvent::kRing;
  int extension = 0;  // 0..3
  // The caller, the partner or the called number as the telephone system gave
  // it ("#" and the extension digit for an internal caller); may be empty.
  std::string number;
  std::optional<unsigned> units;     // charge record
  std::optional<unsigned> duration;  // seconds, charge record
  std::tm time{};                    // local time; the start of the call of a charge record
};

}  // namespace lumo
