#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/call_hooks/hook_event.h"

namespace lumo {

// The environment a hook runs with: the program's own, taken once (so that
// no other thread's setenv races with a hook's start), without any variable
// of the hooks' names it may have carried, plus the facts of the event. A
// fact that is not known has no variable. The facts arrive from outside (the
// telephone system, the address book): they travel only here, never in a
// command line, and control characters in them become blanks.
class HookEnvironment {
 public:
  static constexpr const char* kEvent = "LUMO_EVENT";
  static constexpr const char* kExtension = "LUMO_EXTENSION";  // 1..4
  static constexpr const char* kNumber = "LUMO_NUMBER";
  static constexpr const char* kName = "LUMO_NAME";
  static constexpr const char* kUnits = "LUMO_UNITS";
  static constexpr const char* kDuration = "LUMO_DURATION";  // seconds
  static constexpr const char* kAmount = "LUMO_AMOUNT";      // units x price, "0.00"
  static constexpr const char* kDate = "LUMO_DATE";          // YYYY-MM-DD
  static constexpr const char* kTime = "LUMO_TIME";          // HH:MM:SS

  // inherited: "NAME=value" entries.
  explicit HookEnvironment(std::vector<std::string> inherited);
  // The process's environment as it is now.
  static HookEnvironment FromProcess();

  std::vector<std::string> For(const HookFacts& facts, const std::optional<std::string>& name,
                               std::optional<double> amount) const;

 private:
  std::vector<std::string> inherited_;
};

}  // namespace lumo
