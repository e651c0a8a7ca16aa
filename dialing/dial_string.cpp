/*
 * Filters the typed text, then decides by the length and value of what is left whether it is sent
 * as it is, sent behind the line-access digit, or refused with a message.
 */
#include "dialing/dial_string.h"

#include "dialing/international_prefix.h"
#include "dialing/number_filter.h"

namespace lumo {

namespace {

constexpr char kLineAccess = '0';

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of the leading digits of a number of at most two characters.
int LeadingValue(const std::string& number) {
  int value = 0;
  for (char c : number) {
    // A character that is no digit ends the value: "5*" gives 5 and "*5" gives 0, so neither
    // passes for a speed dial code.
    if (!IsDigit(c)) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsInternalOrGroupCall(int value) {
  return (value >= 1 && value <= 4) || value == 9;
}
bool IsSpeedDialCode(int value) {
  return value >= 50 && value <= 89;
}

}  // namespace

std::optional<std::string> ComposeDialString(const std::string& typedText, const UiServices& ui) {
  return ComposeDialString(typedText, SystemInternationalPrefix(), ui);
}

std::optional<std::string> ComposeDialString(const std::string& typedText,
                                             const std::string& internationalPrefix,
                                             const UiServices& ui) {
  const std::string number = FilterNumber(typedText, kFilterDialing, internationalPrefix);
  if (number.empty()) {
    ui.ShowMessage(MessageId::kNoNumber, Tone::kWarning, ButtonSet::kOk);
    return std::nullopt;
  }
  if (number.size() == 1) {
    // A single '*' or '#' has the value 0 and is therefore refused like the digits 0 and 5 to 8.
    if (IsInternalOrGroupCall(LeadingValue(number))) return number;
    ui.ShowMessage(MessageId::kInvalidNumber, Tone::kWarning, ButtonSet::kOk);
    return std::nullopt;
  }
  if (number.size() == 2 && IsSpeedDialCode(LeadingValue(number))) return number;
  std::string dial = kLineAccess + number;
  // The line-access digit counts towards the 30 characters, so at most 29 of the number remain;
  // the excess is cut from the end.
  if (dial.size() > kMaxDialStringLength) dial.resize(kMaxDialStringLength);
  return dial;
}

std::string InternalCallDialString(int extensionIndex) {
  if (extensionIndex < 0 || extensionIndex > 3) return std::string();
  return std::string(1, static_cast<char>('1' + extensionIndex));
}

std::string GroupCallCode(const std::string& controller) {
  return controller == "PTT_NL" ? "6" : "9";
}

}  // namespace lumo
