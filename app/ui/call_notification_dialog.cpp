/*
 * Manages the single window that shows one line of text per extension. ShowCallNotification
 * creates it for the first text, updates the line and shows it, or takes it down once all four
 * lines are empty. The QPointer in Window is the only record of the window and turns null when the
 * window is deleted elsewhere. Closing by the user takes the same path, by emptying the lines
 * first.
 */
#include "app/ui/call_notification_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/ui/dialog_template.h"
#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using D = CCallNotifyDlg;

constexpr int kWidth = 242;
constexpr int kHeight = 138;
constexpr int kIcon = 28;

// clang-format off
const C kControls[] = {
    {1720, Kind::kGroup, 7, 4, 228, 104, S::kCallNotificationFrame},
    {-1, Kind::kLabel, 14, 22, 10, 12, kNoText, "1"},
    {D::kFirstLine + 0, Kind::kInfoText, 26, 20, 202, 16},
    {-1, Kind::kLabel, 14, 42, 10, 12, kNoText, "2"},
    {D::kFirstLine + 1, Kind::kInfoText, 26, 40, 202, 16},
    {-1, Kind::kLabel, 14, 62, 10, 12, kNoText, "3"},
    {D::kFirstLine + 2, Kind::kInfoText, 26, 60, 202, 16},
    {-1, Kind::kLabel, 14, 82, 10, 12, kNoText, "4"},
    {D::kFirstLine + 3, Kind::kInfoText, 26, 80, 202, 16},
    {D::kClose, Kind::kPushButton, 93, 116, 56, 14, S::kCaptionClose},
};
// clang-format on

QPointer<CCallNotifyDlg>& Window() {
  static QPointer<CCallNotifyDlg> window;
  return window;
}

}  // namespace

CCallNotifyDlg::CCallNotifyDlg() : QDialog(nullptr) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The window's end is left to ShowCallNotification, which deletes it itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kCallNotificationTitle));
  setWindowIcon(IconLibrary::Icon(kIcon));
  const DialogUnits du(font());
  setFixedSize(du.Size(kWidth, kHeight));
  DialogTemplate::Create(this, kControls, du);
  auto* close = DialogTemplate::Find<QPushButton>(this, kClose);
  // A click on the button must not draw the keyboard focus either.
  close->setFocusPolicy(Qt::NoFocus);
  connect(close, &QPushButton::clicked, this, &CCallNotifyDlg::reject);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centred in the area that panels and task bars leave free.
    move(screen->availableGeometry().center() - rect().center());
  }
}

CCallNotifyDlg* CCallNotifyDlg::Instance() {
  return Window().data();
}

// The extension must be 0..3, as there is a label for these only; ShowCallNotification checks this
// before it calls SetLine.
QString CCallNotifyDlg::Line(int extension) const {
  return DialogTemplate::Find<QLabel>(this, kFirstLine + extension)->text();
}

void CCallNotifyDlg::SetLine(int extension, const QString& text) {
  DialogTemplate::Find<QLabel>(this, kFirstLine + extension)->setText(text);
}

bool CCallNotifyDlg::AllEmpty() const {
  for (int i = 0; i < 4; ++i) {
    if (!Line(i).isEmpty()) return false;
  }
  return true;
}

void CCallNotifyDlg::ShowCallNotification(int extension, const QString& text) {
  if (extension < 0 || extension > 3) return;
  QPointer<CCallNotifyDlg>& window = Window();
  if (!window) {
    if (text.isEmpty()) return;  // nothing to show, nothing to close
    window = new CCallNotifyDlg();
  }
  window->SetLine(extension, text);
  if (window->AllEmpty()) {
    // The keyboard goes back only when this window took it.
    const bool hadFocus = QApplication::activeWindow() == window.data();
    // Taken out before the window is given up, since previous_ goes with it; as a QPointer it
    // turns null if that window has been destroyed meanwhile.
    QPointer<QWidget> previous = window->previous_;
    window->hide();
    // Not deleted at once, because this code may be running from the window's own close button.
    // The pointer is cleared right away, so a call arriving before the deletion gets a new window.
    window->deleteLater();
    window = nullptr;
    if (hadFocus && previous) previous->activateWindow();
    return;
  }
  QWidget* active = QApplication::activeWindow();
  // When a second line arrives while this window is active, the older previous_ is kept; otherwise
  // the window would hand the keyboard back to itself.
  if (active != window.data()) window->previous_ = active;
  window->showNormal();
  window->raise();
}

void CCallNotifyDlg::reject() {
  for (int i = 0; i < 4; ++i) SetLine(i, QString());
  // With every line empty, any valid extension and an empty text lead to the closing branch.
  // QDialog::reject is not called, so its signals do not come.
  ShowCallNotification(0, QString());
}

}  // namespace lumo
