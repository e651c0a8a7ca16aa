/*
 * Shows messages and progress on the user interface thread, whichever thread asks. A call from
 * another thread queues itself on context_ and returns at once; the queued copy enters the same
 * method again, for messages by way of ShowWhenFree. Progress calls reuse one window until the
 * close code or Escape ends it. Once ending_ is set, messages are answered without a dialog.
 */
#include "app/ui/qt_ui_services.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <chrono>

#include "app/ui/message_dialog.h"
#include "app/ui/paint_pump.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/window_placement.h"
#include "platform/clock.h"
#include "ui_port/message_codes.h"

namespace lumo {

namespace {
constexpr std::chrono::milliseconds kCloseDelay{500};
constexpr std::chrono::milliseconds kHoldRetry{50};
}  // namespace

QtUiServices::QtUiServices() : context_(std::make_unique<QObject>()) {}

QtUiServices::~QtUiServices() {
  delete progress_.data();
}

bool QtUiServices::OnUiThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

MessageResult QtUiServices::Run(CMessageDlg& dialog) {
  WindowPlacement::Centre(dialog, mainWindow_.data());
  if (hook_) return hook_(dialog);
  return static_cast<MessageResult>(dialog.exec());
}

// Tries again every 50 ms while holdWhile_ reports a busy command, and shows at once if no such
// function is set. The timer is bound to context_, so a held message is dropped when this object
// goes.
void QtUiServices::ShowWhenFree(std::function<void()> show) {
  if (holdWhile_ && holdWhile_()) {
    QTimer::singleShot(kHoldRetry, context_.get(),
                       [this, show = std::move(show)]() mutable { ShowWhenFree(std::move(show)); });
    return;
  }
  show();
}

MessageResult QtUiServices::ShowMessage(MessageId id, Tone tone, ButtonSet buttons) {
  if (!OnUiThread()) {
    QMetaObject::invokeMethod(
        context_.get(),
        [this, id, tone, buttons] { ShowWhenFree([=, this] { ShowMessage(id, tone, buttons); }); },
        Qt::QueuedConnection);
    // The caller does not wait for the user; the answer given later in the dialog is discarded.
    return SilentAnswer(buttons);
  }
  // Tested when the message is about to show, so one held until the program was ending opens no
  // dialog.
  if (ending_) return SilentAnswer(buttons);
  CMessageDlg dialog(id, tone, buttons, mainWindow_.data());
  return Run(dialog);
}

MessageResult QtUiServices::ShowMessageText(const std::string& text, const std::string& explanation,
                                            Tone tone, ButtonSet buttons) {
  if (!OnUiThread()) {
    QMetaObject::invokeMethod(
        context_.get(),
        [this, text, explanation, tone, buttons] {
          ShowWhenFree([=, this] { ShowMessageText(text, explanation, tone, buttons); });
        },
        Qt::QueuedConnection);
    return SilentAnswer(buttons);
  }
  if (ending_) return SilentAnswer(buttons);
  CMessageDlg dialog(FromStd(text), FromStd(explanation), tone, buttons, mainWindow_.data());
  return Run(dialog);
}

void QtUiServices::ShowProgress(ProgressTextId id, int percent) {
  if (!OnUiThread()) {
    QMetaObject::invokeMethod(
        context_.get(), [this, id, percent] { ShowProgress(id, percent); }, Qt::QueuedConnection);
    return;
  }
  // A window that Escape ended is on its way out: forget it (it deletes itself).
  if (progress_ && progress_->Ended()) progress_ = nullptr;
  if (id == kProgressClose) return CloseProgress();
  if (ending_) return;
  if (!progress_) {
    progress_ = new CProgressDlg(mainWindow_.data());
    progress_->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  QString text = Text(id);
  // Repeating the same text and percent skips the repaint and the event pass below.
  bool changed = !progress_->isVisible() || text != progress_->CurrentText() ||
                 percent != progress_->CurrentPercent();
  if (!changed) return;
  progress_->SetProgress(text, percent);
  if (!progress_->isVisible()) {
    WindowPlacement::Centre(*progress_, mainWindow_.data());
    progress_->show();
  }
  // The caller goes on working on this thread: let the window paint now.
  progress_->repaint();
  PaintPump::Run();
}

void QtUiServices::CloseProgress() {
  // The pause below can let events run that delete or replace the window. This guarded pointer
  // turns null if the window is deleted, and the comparison after the pause keeps a newer window
  // in progress_.
  QPointer<CProgressDlg> closing = progress_;
  if (!closing) return;
  closing->SetProgress(closing->CurrentText(), 100);
  closing->repaint();
  if (!ending_) GetClock().SleepFor(kCloseDelay);
  if (progress_ == closing) progress_ = nullptr;
  delete closing.data();
}

}  // namespace lumo
