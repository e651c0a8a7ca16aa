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
// system (commands 40090..40096), which then reports them like a real one.
class SimulatorMenu : public QObject {
  Q_OBJECT

 public:
  enum Command : int {
    kRing = 40090,
    kAnswer = 40091,
    kHangUp = 40092,
    kCallWaiting = 40093,
    kEndCall = 40094,
    kUnplug = 40095,
    kPlug = 40096,
  };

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
