#pragma once

#include <string>

namespace lumo {

// Shows the program's message dialog and returns its result (MessageResult).
class MessageDisplay {
 public:
  virtual ~MessageDisplay() = default;
  // String id as the short text, id + 1000 as the explanation.
  virtual int ShowMessage(int id, int tone, int buttons) = 0;
  virtual int ShowMessageText(const std::string& text, const std::string& explanation, int tone,
                              int buttons) = 0;
};

}  // namespace lumo
