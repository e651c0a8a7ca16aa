#pragma once

#include <QObject>

namespace lumo {

class CMainDlg;

// The main window's keyboard beyond its menus' own keys:
// - Enter (Return or the keypad's) on a focused push button presses it; in
//   the number field it dials, as the dial button does; anywhere else it is
//   the OK command, which does nothing. Escape stays swallowed.
// - Ctrl+Q ends the program as "Salir" and the close box do.
// - F10 opens the menu bar at its first menu.
class MainWindowKeys : public QObject {
  Q_OBJECT

 public:
  explicit MainWindowKeys(CMainDlg& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnEnter();
  void OpenMenuBar();

  CMainDlg& window_;
};

}  // namespace lumo
