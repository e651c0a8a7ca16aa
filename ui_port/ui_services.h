#pragma once

#include <string>

#include "ui_port/message_codes.h"
#include "ui_port/message_display.h"
#include "ui_port/progress_display.h"
#include "ui_port/status_report_sink.h"
#include "ui_port/window_events.h"

namespace lumo {

// The program-wide user interface services the core reaches. The desktop
// program installs its dialogs, the command-line tool prints, tests record.
// Unset services behave as a silent user: messages return
// MessageResult::kCancel (a yes/no question counts as "no"), everything else
// is discarded.
struct UiServices {
  MessageDisplay* messages = nullptr;
  ProgressDisplay* progress = nullptr;
  StatusReportSink* statusReport = nullptr;
  WindowEvents* windowEvents = nullptr;
};

UiServices& Ui();

// Installs services for the lifetime of the object and restores the previous ones.
class ScopedUiServices {
 public:
  explicit ScopedUiServices(const UiServices& services);
  ~ScopedUiServices();
  ScopedUiServices(const ScopedUiServices&) = delete;
  ScopedUiServices& operator=(const ScopedUiServices&) = delete;

 private:
  UiServices previous_;
};

MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons);
MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                              ButtonSet buttons);
void ShowProgress(ProgressTextId text, int percent);
void AddStatusEntry(const std::string& text, int extension);
void PostWindowMessage(WindowMessage message, int extension,
                       std::optional<std::string> text = std::nullopt);

}  // namespace lumo
