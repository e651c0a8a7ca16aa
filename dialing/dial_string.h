#pragma once

#include <optional>
#include <string>

#include "ui_port/ui_services.h"

namespace lumo {

// The longest dial string the device takes.
inline constexpr std::size_t kMaxDialStringLength = 30;

// Turns the text of the number field into the dial string for the active extension:
// single-digit internal numbers (1..4) and the group call (9) as they are, the speed
// dial codes 50..89 as they are, every other number with the line-access digit "0" in
// front. Shows MessageId::kNoNumber (nothing to dial) or kInvalidNumber (invalid single
// character) through ui and returns nothing when there is nothing to send. The main window
// passes the result to DeviceLink::Dial together with the active extension.
std::optional<std::string> ComposeDialString(const std::string& typedText, const UiServices& ui);
// The same with an explicit international prefix for a leading '+'.
std::optional<std::string> ComposeDialString(const std::string& typedText,
                                             const std::string& internationalPrefix,
                                             const UiServices& ui);

// The dial string of an internal call button: "1".."4" for the extension index 0..3.
std::string InternalCallDialString(int extensionIndex);

// The group-call code of the telephone system: "6" for a device whose controller type
// is "PTT_NL", "9" for every other (also for an unknown one).
std::string GroupCallCode(const std::string& controller);

}  // namespace lumo
