#pragma once

#include <QObject>
#include <memory>

#include "resources/string_ids.h"

class QInputDialog;

namespace lumo {

class CMainDlg;
namespace sim {
class SimDevice;
}

// The demo's "Simulador" menu: injects events into the simulated telephone
// system (the CommandId::kSimulator... commands), which then reports them
// like a real one.
class SimulatorMenu : public QObject {
  Q_OBJECT

 public:
  SimulatorMenu(CMainDlg& window, sim::SimDevice& device);

 private:
  // Asks for the extension (1..4, the active one proposed); -1 when cancelled.
  int AskExtension();
  std::unique_ptr<QInputDialog> MakeInputDialog(StringId label);
  bool Run(QInputDialog& dialog);
  bool AskText(StringId label, QString& text);
  bool AskNumber(StringId label, int minimum, int maximum, int& value);

  void Ring();
  void CallWaiting();
  void EndCall();

  CMainDlg& window_;
  sim::SimDevice& device_;
};

}  // namespace lumo
