#pragma once

#include "ui_port/message_display.h"

namespace lumo {

// lumo-cli update --yes: the questions that start the update (whether to
// update, whether to disable the CAPI) are answered yes without being shown;
// every other message goes to the console as it is.
class ConfirmedMessages : public MessageDisplay {
 public:
  explicit ConfirmedMessages(MessageDisplay& console) : console_(console) {}

  MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) override;
  MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                                ButtonSet buttons) override;

 private:
  MessageDisplay& console_;
};

}  // namespace lumo
