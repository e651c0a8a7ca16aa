#include "ui_port/ui_services.h"

namespace lumo {

UiServices& Ui() {
  static UiServices services;
  return services;
}

ScopedUiServices::ScopedUiServices(const UiServices& services) : previous_(Ui()) {
  Ui() = services;
}

ScopedUiServices::~ScopedUiServices() {
  Ui() = previous_;
}

MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) {
  MessageDisplay* display = Ui().messages;
  return display ? display->ShowMessage(id, tone, buttons) : MessageResult::kCancel;
}

MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                              ButtonSet buttons) {
  MessageDisplay* display = Ui().messages;
  return display ? display->ShowMessageText(text, explanation, tone, buttons)
                 : MessageResult::kCancel;
}

void ShowProgress(ProgressTextId text, int percent) {
  if (ProgressDisplay* progress = Ui().progress) progress->ShowProgress(text, percent);
}

void AddStatusEntry(const std::string& text, int extension) {
  if (StatusReportSink* report = Ui().statusReport) report->AddEntry(text, extension, 0);
}

void PostWindowMessage(WindowMessage message, int extension, std::optional<std::string> text) {
  if (WindowEvents* events = Ui().windowEvents)
    events->PostWindowMessage(message, extension, std::move(text));
}

}  // namespace lumo
