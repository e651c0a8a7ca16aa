#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "capi/capi_state.h"
#include "device_link/link_mode.h"
#include "resources/string_ids.h"
#include "ui_port/message_codes.h"
#include "ui_port/window_events.h"

namespace lumo {

// The messages a test saw, in order; none for a message given as texts.
using MessageList = std::vector<std::optional<MessageId>>;

// Failures print the numbers of the ids and states.
inline void PrintTo(MessageId id, std::ostream* out) {
  *out << static_cast<int>(id);
}
inline void PrintTo(ProgressTextId id, std::ostream* out) {
  *out << static_cast<int>(id);
}
inline void PrintTo(StringId id, std::ostream* out) {
  *out << static_cast<int>(id);
}
inline void PrintTo(WindowMessage message, std::ostream* out) {
  *out << static_cast<int>(message);
}
inline void PrintTo(Tone tone, std::ostream* out) {
  *out << static_cast<int>(tone);
}
inline void PrintTo(ButtonSet buttons, std::ostream* out) {
  *out << static_cast<int>(buttons);
}
inline void PrintTo(MessageResult result, std::ostream* out) {
  *out << static_cast<int>(result);
}

}  // namespace lumo
