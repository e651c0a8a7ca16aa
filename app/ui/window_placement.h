#pragma once

class QWidget;

namespace lumo {

// Where the program's own small windows (messages, the progress window)
// open: centred on the main window while it is shown, centred on the screen
// before it is (at start, while the telephone system is searched) or while
// it is minimised. Called before the window shows, so the desktop does not
// place it anywhere else.
class WindowPlacement {
 public:
  static void Centre(QWidget& window, const QWidget* mainWindow);
};

}  // namespace lumo
