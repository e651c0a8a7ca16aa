/*
 * Holds one set of service pointers for the whole program and passes each free function's call on
 * to the matching service. Without that service, a message counts as cancelled and the other calls
 * do nothing. ScopedUiServices exchanges the whole set for its lifetime.
 */
#include "app/ui_services.h"

namespace lumo {

UiServices& Ui() {
  // The set is created at first use and returned by reference, so assigning to Ui() replaces it
  // for everyone.
  static UiServices services;
  return services;
}

// The old set is saved before the body overwrites it. Nested scopes have to end in reverse order,
// or an outer set would be restored too early.
ScopedUiServices::ScopedUiServices(const UiServices& services) : previous_(Ui()) {
  Ui() = services;
}

ScopedUiServices::~ScopedUiServices() {
  Ui() = previous_;
}

int ShowMessage(int id, int tone, int buttons) {
  MessageDisplay* display = Ui().messages;
  return display ? display->ShowMessage(id, tone, buttons) : kResultCancel;
}

int ShowMessageText(const std::string& text, const std::string& explanation, int tone,
                    int buttons) {
  MessageDisplay* display = Ui().messages;
  return display ? display->ShowMessageText(text, explanation, tone, buttons) : kResultCancel;
}

void ShowProgress(int id, int percent) {
  if (ProgressDisplay* progress = Ui().progress) progress->ShowProgress(id, percent);
}

void AddStatusEntry(const std::string& text, int extension) {
  if (StatusReportSink* report = Ui().statusReport) report->AddEntry(text, extension, 0);
}

void PostWindowMessage(int message, int extension, std::optional<std::string> text) {
  if (WindowEvents* events = Ui().windowEvents)
    events->PostWindowMessage(message, extension, std::move(text));
}

}  // namespace lumo
