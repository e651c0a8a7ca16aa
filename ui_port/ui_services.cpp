/*
 * Forwards each call to the matching interface if its pointer is set. The pointers are tested
 * separately, so an owner may fill in only some of them. The pointers are not owned here.
 */
#include "ui_port/ui_services.h"

namespace lumo {

MessageResult UiServices::ShowMessage(MessageId id, Tone tone, ButtonSet buttons) const {
  return messages ? messages->ShowMessage(id, tone, buttons) : MessageResult::kCancel;
}

MessageResult UiServices::ShowMessageText(const std::string& text, const std::string& explanation,
                                          Tone tone, ButtonSet buttons) const {
  return messages ? messages->ShowMessageText(text, explanation, tone, buttons)
                  : MessageResult::kCancel;
}

void UiServices::ShowProgress(ProgressTextId text, int percent) const {
  if (progress) progress->ShowProgress(text, percent);
}

void UiServices::AddStatusEntry(const std::string& text, int extension) const {
  if (statusReport) statusReport->AddEntry(text, extension, 0);
}

void UiServices::PostWindowMessage(WindowMessage message, int extension,
                                   std::optional<std::string> text) const {
  // The text arrived by value, so it can be moved on without another copy.
  if (windowEvents) windowEvents->PostWindowMessage(message, extension, std::move(text));
}

}  // namespace lumo
