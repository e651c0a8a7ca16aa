#pragma once

#include <string>

#include "resources/string_ids.h"
#include "ui_port/message_codes.h"

namespace lumo {

// Shows the program's message dialog and returns its result.
class MessageDisplay {
 public:
  virtual ~MessageDisplay() = default;
  // The message's short text and its explanation (string id + 1000).
  virtual MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) = 0;
  virtual MessageResult ShowMessageText(const std::string& text, const std::string& explanation,
                                        Tone tone, ButtonSet buttons) = 0;
};

}  // namespace lumo
