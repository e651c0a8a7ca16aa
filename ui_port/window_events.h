#pragma once

#include <optional>
#include <string>

namespace lumo {

// Window messages that the device link's threads and the lamp thread post to
// the main window and the charge list. The numbers are the program's own.
enum class WindowMessage : int {
  kCallStateChanged = 1034,   // incoming call (name) or call ended (no text)
  kExtensionPresence = 1035,  // an extension came ("0") or went ("255") (lamp thread)
  kCallWaiting = 1036,        // call waiting (name) or ended (no text)
  kPartnerAnswered = 1037,    // the partner answered (name)
  kLampChanged = 1038,        // lamp thread: repaint the lamp of an extension
  kChargeRecordAdded = 1051,  // to an open charge overview
};

// Posting never waits for the receiver.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // extension is the index 0..3 (0 for kChargeRecordAdded); text is the name
  // block, if any.
  virtual void PostWindowMessage(WindowMessage message, int extension,
                                 std::optional<std::string> text) = 0;
};

}  // namespace lumo
