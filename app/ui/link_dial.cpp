#include "app/ui/link_dial.h"

#include <QApplication>
#include <QLineEdit>

#include "app/ui/main_dialog.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "dialing/dial_link.h"
#include "dialing/dial_string.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {
constexpr int kRetryMs = 100;  // how often a waiting link looks whether the window is free
}  // namespace

LinkDial::LinkDial(QObject* parent) : QObject(parent) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &LinkDial::TakeWhenFree);
}

void LinkDial::SetMainWindow(CMainDlg* window) {
  window_ = window;
  if (Waiting()) retry_.start(0);
}

// Taken from the event loop, never inside the caller: the question is modal.
void LinkDial::Request(const QString& link) {
  pending_ = link.isEmpty() ? QStringLiteral(" ") : link;  // an empty link is refused too
  retry_.start(0);
}

// The window runs its modal loop and nothing else is in front of it: a
// question asked now cannot nest inside a command or another dialog.
bool LinkDial::WindowFree() const {
  if (!window_ || !window_->isVisible() || window_->Closing() || PaintPump::Running()) return false;
  if (QApplication::activePopupWidget()) return false;
  QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == window_.data();
}

void LinkDial::TakeWhenFree() {
  if (!Waiting()) return;
  if (!WindowFree()) {
    if (window_ && window_->Closing()) {
      pending_.clear();  // the program ends: the link is dropped
      return;
    }
    retry_.start(kRetryMs);
    return;
  }
  const QString link = pending_;
  pending_.clear();
  Dial(link);
}

void LinkDial::Dial(const QString& link) {
  std::optional<std::string> number = NumberOfDialLink(ToStd(link));
  if (!number) {
    ShowMessage(MessageId::kDialLinkRefused, Tone::kWarning, ButtonSet::kOk);
    return;
  }
  CMainDlg& window = *window_;
  window.Control<QLineEdit>(ControlId::kNumberField)->setText(FromStd(*number));
  // Composed here as the dial button composes it, so that the question shows
  // what will be dialled; a number the dial button refuses is refused here.
  std::optional<std::string> dialString = ComposeDialString(*number, ProgramUi());
  if (!dialString) return;
  if (window.Objects().Settings().AskBeforeLinkDial != 0) {
    const QString question =
        Text(MessageId::kDialLinkQuestion).replace(QStringLiteral("%s"), FromStd(*number));
    const QString explanation =
        ExplanationText(MessageId::kDialLinkQuestion)
            .replace(QStringLiteral("%s"), FromStd(*dialString))
            .replace(QStringLiteral("%d"), QString::number(window.ActiveExtension() + 1));
    MessageResult answer =
        ShowMessageText(ToStd(question), ToStd(explanation), Tone::kQuestion, ButtonSet::kYesNo);
    if (answer != MessageResult::kYes || !window_ || window_->Closing()) return;
  }
  window.OnCommand(CommandId::kDial);
}

}  // namespace lumo
