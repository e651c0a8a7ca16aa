/*
 * Sits between a caller and another message display: two message ids get kYes at once, whatever
 * their button set, and for the rest the wrapped display's own answer is returned.
 */
#include "tools/confirmed_messages.h"

namespace lumo {

MessageResult ConfirmedMessages::ShowMessage(MessageId id, Tone tone, ButtonSet buttons) {
  if (id == MessageId::kRunUpdate || id == MessageId::kDisableCapiController) {
    return MessageResult::kYes;
  }
  return console_.ShowMessage(id, tone, buttons);
}

MessageResult ConfirmedMessages::ShowMessageText(const std::string& text,
                                                 const std::string& explanation, Tone tone,
                                                 ButtonSet buttons) {
  return console_.ShowMessageText(text, explanation, tone, buttons);
}

}  // namespace lumo
