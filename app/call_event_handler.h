#pragma once

#include <optional>
#include <string>

namespace lumo {

// Where the main window hands window messages 1034 (incoming call, or the
// call ended when there is no text) and 1036 (call waiting): the call
// notification of the address book issue implements it. Called on the user
// interface thread; extension is 0..3.
class CallEventHandler {
 public:
  virtual ~CallEventHandler() = default;
  virtual void OnIncomingCall(int extension, const std::optional<std::string>& caller) = 0;
  virtual void OnCallWaiting(int extension, const std::optional<std::string>& caller) = 0;
};

}  // namespace lumo
