#include "app/ui/main_window_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"

namespace lumo {

MainWindowKeys::MainWindowKeys(CMainDlg& window) : QObject(&window), window_(window) {
  window_.installEventFilter(this);
  // On the menu item, so that the menu shows the key next to "Salir". Named
  // as keys: the standard Quit key is empty where the desktop names none.
  window_.Menu().Action(CommandId::kExit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(new QShortcut(QKeySequence(Qt::Key_F10), &window_), &QShortcut::activated, this,
          &MainWindowKeys::OpenMenuBar);
}

// The key comes here when the focused control leaves it: a line edit and a
// push button without auto-default pass Enter on to their window.
bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      key->accept();
      OnEnter();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void MainWindowKeys::OnEnter() {
  QWidget* focus = window_.focusWidget();
  if (focus && focus == window_.Control(ControlId::kNumberField)) {
    // Beyond the desktop this program came from, where Enter in the field did
    // nothing: typing a number and pressing Enter is how one dials.
    window_.OnCommand(CommandId::kDial);
    return;
  }
  if (auto* button = qobject_cast<QPushButton*>(focus)) {
    if (button->isEnabled() && button->isVisible()) button->click();
    return;
  }
  // The OK command: no action.
}

void MainWindowKeys::OpenMenuBar() {
  QMenuBar* bar = window_.Menu().Bar();
  const QList<QAction*> menus = bar->actions();
  if (menus.isEmpty()) return;
  bar->setFocus(Qt::MenuBarFocusReason);
  bar->setActiveAction(menus.first());
}

}  // namespace lumo
