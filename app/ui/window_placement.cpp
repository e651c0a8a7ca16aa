/*
 * Moves a window to the middle of the visible main window, or else of the primary screen, and
 * keeps it within that screen's available area.
 */
#include "app/ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumo {

void WindowPlacement::Centre(QWidget& window, const QWidget* mainWindow) {
  const bool overMain = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
  QScreen* screen = overMain ? mainWindow->screen() : QGuiApplication::primaryScreen();
  // Without a screen the window stays where it is.
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QPoint centre = overMain ? mainWindow->frameGeometry().center() : area.center();
  QRect place(QPoint(0, 0), window.size());
  place.moveCenter(centre);
  // A window centred on a main window near the edge stays on the screen.
  place.moveLeft(
      std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
  // std::clamp needs an upper bound not below the lower one, hence the max. In an area from 0 to
  // 1079, a window 200 high starts at 879 at the latest, and one 1200 high starts at 0.
  place.moveTop(
      std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
  window.move(place.topLeft());
}

}  // namespace lumo
