#pragma once

#include <optional>
#include <string>

namespace lumo {

// Observes the call events the indication thread reports to the main window
// (WindowMessage::kCallStateChanged for an incoming call or its end,
// kCallWaiting, kPartnerAnswered) at the moment they arise. Called on the indication thread, which
// must not wait: an observer takes a note and returns. extension is 0..3;
// texts are the name or number as the telephone system gave them.
class CallEventSink {
 public:
  virtual ~CallEventSink() = default;
  virtual void OnIncomingCall(int extension, const std::string& caller) = 0;
  virtual void OnCallEnded(int extension) = 0;
  // caller: none when the call waiting is over.
  virtual void OnCallWaiting(int extension, const std::optional<std::string>& caller) = 0;
  virtual void OnPartnerAnswered(int extension, const std::string& partner) = 0;
};

}  // namespace lumo
