/*
 * Builds the "NAME=value" list a hook process is started with. Construction filters the inherited
 * entries once. For, which is const, then copies that list for an event and appends the known
 * facts, so nothing from one event reaches the next.
 */
#include "app/call_hooks/hook_environment.h"

#include <algorithm>
#include <charconv>
#include <cmath>

extern char** environ;

namespace lumo {

namespace {

// Keep this in step with the variables For adds: a name absent here would let an inherited value
// through, even for an event where that fact is unknown.
constexpr const char* kHookVariables[] = {
    HookEnvironment::kEvent,  HookEnvironment::kExtension, HookEnvironment::kNumber,
    HookEnvironment::kName,   HookEnvironment::kUnits,     HookEnvironment::kDuration,
    HookEnvironment::kAmount, HookEnvironment::kDate,      HookEnvironment::kTime,
};

bool IsHookVariable(const std::string& entry) {
  return std::any_of(std::begin(kHookVariables), std::end(kHookVariables), [&](const char* name) {
    // The "=" makes the whole name count: "LUMO_NAME=x" matches, "LUMO_NAMES=x" does not. An entry
    // shorter than the prefix compares unequal.
    std::string prefix = std::string(name) + "=";
    return entry.compare(0, prefix.size(), prefix) == 0;
  });
}

std::string Printable(std::string value) {
  for (char& c : value) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
    // characters without this cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return value;
}

std::string Formatted(const std::tm& time, const char* format) {
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, format, &time);
  return std::string(text, length);
}

// Two decimals with a point whatever the program's locale.
std::string Amount(double amount) {
  char text[64];
  // 1.5 gives "1.50". A number too long for the buffer gives an empty string.
  auto result = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

}  // namespace

HookEnvironment::HookEnvironment(std::vector<std::string> inherited) {
  for (std::string& entry : inherited) {
    if (!IsHookVariable(entry)) inherited_.push_back(std::move(entry));
  }
}

HookEnvironment HookEnvironment::FromProcess() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return HookEnvironment(std::move(entries));
}

std::vector<std::string> HookEnvironment::For(const HookFacts& facts,
                                              const std::optional<std::string>& name,
                                              std::optional<double> amount) const {
  std::vector<std::string> entries = inherited_;
  auto add = [&entries](const char* variable, const std::string& value) {
    entries.push_back(std::string(variable) + "=" + Printable(value));
  };
  add(kEvent, HookEventName(facts.event));
  add(kExtension, std::to_string(facts.extension + 1));
  if (!facts.number.empty()) add(kNumber, facts.number);
  if (name && !name->empty()) add(kName, *name);
  if (facts.units) add(kUnits, std::to_string(*facts.units));
  if (facts.duration) add(kDuration, std::to_string(*facts.duration));
  // An infinite or NaN amount would otherwise be written as a word such as "inf".
  if (amount && std::isfinite(*amount)) add(kAmount, Amount(*amount));
  add(kDate, Formatted(facts.time, "%Y-%m-%d"));
  add(kTime, Formatted(facts.time, "%H:%M:%S"));
  return entries;
}

}  // namespace lumo
