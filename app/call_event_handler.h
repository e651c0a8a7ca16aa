#pragma once

#include <optional>
#include <string>

namespace lumo {

// Where the main window hands the window messages kCallStateChanged (an
// incoming call, or the call ended when there is no text) and kCallWaiting;
// it is set with CMainDlg::SetCallEventHandler, and without one no call is
// notified. Called on the user interface thread; extension is 0..3.
class CallEventHandler {
 public:
  virtual ~CallEventHandler() = default;
  virtual void OnIncomingCall(int extension, const std::optional<std::string>& caller) = 0;
  virtual void OnCallWaiting(int extension, const std::optional<std::string>& caller) = 0;
};

}  // namespace lumo
