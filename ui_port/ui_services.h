#pragma once

#include <optional>
#include <string>

#include "ui_port/message_codes.h"
#include "ui_port/message_display.h"
#include "ui_port/progress_display.h"
#include "ui_port/status_report_sink.h"
#include "ui_port/window_events.h"

namespace lumo {

// The user interface services an object reaches the user through, handed to
// it where it is built: the desktop program gives its dialogs and its main
// window's events, lumo-cli its console, tests their recorder. The object
// keeps the copy it was given; the services must outlive it.
//
// Unset services behave as a silent user: messages return
// MessageResult::kCancel (a yes/no question counts as "no"), everything else
// is discarded.
struct UiServices {
  MessageDisplay* messages = nullptr;
  ProgressDisplay* progress = nullptr;
  StatusReportSink* statusReport = nullptr;
  WindowEvents* windowEvents = nullptr;

  MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) const;
  MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                                ButtonSet buttons) const;
  void ShowProgress(ProgressTextId text, int percent) const;
  // extension 0..3, or -1 for none.
  void AddStatusEntry(const std::string& text, int extension) const;
  void PostWindowMessage(WindowMessage message, int extension,
                         std::optional<std::string> text = std::nullopt) const;
};

}  // namespace lumo
