#pragma once

#include <QObject>
#include <memory>

#include "resources/string_ids.h"

class QInputDialog;
class QWidget;

namespace lumo {

class CMainDlg;
namespace sim {
class SimDevice;
}

// The demo's "Simulador" menu: injects events into the simulated telephone
// system (the CommandId::kSimulator... commands), which then reports them
// like a real one. Its last item opens the same events as buttons in a
// window of their own, usable while a dialog is modal over the main window.
class SimulatorMenu : public QObject {
  Q_OBJECT

 public:
  SimulatorMenu(CMainDlg& window, sim::SimDevice& device);
  ~SimulatorMenu() override;

  void ShowPanel();
  QWidget* Panel() const { return panel_.get(); }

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
  std::unique_ptr<QWidget> panel_;
};

}  // namespace lumo
