// lumo-config: the configuration and service program of the Lumo telephone system.
#include <QApplication>

#include "app/ui/config_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  lumo::CConfigApp program(argc, argv);
  return program.Run();
}
