#pragma once

#include <optional>
#include <string>

namespace lumo {

// Window messages that the device link's threads post to the main window and
// the charge list. Posting never waits for the receiver.
enum WindowMessage : int {
  kMsgCallStateChanged = 1034,   // incoming call (name) or call ended (no text)
  kMsgExtensionPresence = 1035,  // an extension came ("0") or went ("255") (lamp thread)
  kMsgCallWaiting = 1036,        // call waiting (name) or ended (no text)
  kMsgPartnerAnswered = 1037,    // the partner answered (name)
  kMsgLampChanged = 1038,        // lamp thread: repaint the lamp of an extension
  kMsgChargeRecordAdded = 1051,  // to an open charge overview
};

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // extension is the index 0..3 (0 for 1051); text is the name block, if any.
  virtual void PostWindowMessage(int message, int extension, std::optional<std::string> text) = 0;
};

}  // namespace lumo
