#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/ui/progress_dialog.h"
#include "ui_port/message_display.h"
#include "ui_port/progress_display.h"
#include "ui_port/ui_services.h"

namespace lumo {

// The desktop program's message dialog and progress window behind the core's
// UI services. Calls from other threads than the user interface thread (the
// link's reader thread reporting a port failure) are handed over as queued
// calls: a message then shows without blocking its caller, which gets the
// answer of a silent user (OK for OK-only messages, else cancel).
class QtUiServices final : public MessageDisplay, public ProgressDisplay {
 public:
  QtUiServices();
  ~QtUiServices() override;

  // The dialogs' parent: the main window once it exists.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

  MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) override;
  MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                                ButtonSet buttons) override;
  void ShowProgress(ProgressTextId text, int percent) override;

  // The open progress window, or nullptr.
  CProgressDlg* ProgressWindow() const { return progress_.data(); }

  // Tests answer messages without a visible dialog: the hook gets each dialog
  // before it is shown and returns its result instead of running it.
  using MessageHook = std::function<MessageResult(class CMessageDlg&)>;
  void SetMessageHook(MessageHook hook) { hook_ = std::move(hook); }

  // A message handed over from another thread is held while this says so
  // (the user interface thread is busy inside a command and only pumps paint
  // events, PaintPump::Running): its modal loop would let the user start a
  // second command inside the first. It shows once the command is over.
  void SetHoldWhile(std::function<bool()> busy) { holdWhile_ = std::move(busy); }

  // The program is ending: messages are answered as by a silent user without
  // a dialog, progress texts are not shown, and the progress window closes
  // without its pause.
  void SetEnding() { ending_ = true; }
  bool Ending() const { return ending_; }

 private:
  static bool OnUiThread();
  MessageResult Run(CMessageDlg& dialog);
  static MessageResult SilentAnswer(ButtonSet buttons) {
    return buttons == ButtonSet::kOk ? MessageResult::kOk : MessageResult::kCancel;
  }
  void CloseProgress();
  void ShowWhenFree(std::function<void()> show);

  // Queued calls from other threads run in this object's (the UI) thread and
  // are dropped with it.
  std::unique_ptr<QObject> context_;
  QPointer<QWidget> mainWindow_;
  QPointer<CProgressDlg> progress_;
  MessageHook hook_;
  std::function<bool()> holdWhile_;
  bool ending_ = false;
};

}  // namespace lumo
