// lumo-config: the configuration and service program of the Lumo telephone system.
#include <QApplication>

#include "app/ui/config_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The id of the desktop entry (set by the build), by which the desktop
  // matches the windows to the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(LUMO_APP_ID));
  lumo::CConfigApp program(argc, argv);
  return program.Run();
}
