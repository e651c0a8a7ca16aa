#pragma once

#include <QString>

class QWidget;

namespace lumo {

class CMainDlg;
namespace sim {
class SimDevice;
}

// Writes PNG pictures of the program's windows into a folder for review: the
// main window with its lamps lit by the simulated telephone system, the
// address list filled, the address dialog, the speed dial clash question,
// the window of incoming calls, the message dialog, the progress window, the
// about box, the help window, the five pages of the settings dialog (filled
// from the simulated telephone system), the two tabs of the charge overview
// and its export dialog after a year of calls, and a sheet of all icons.
class ScreenshotWriter {
 public:
  ScreenshotWriter(const QString& folder, CMainDlg& window, sim::SimDevice& device);
  // Returns the number of pictures that could not be written.
  int WriteAll();

 private:
  bool Save(QWidget& widget, const QString& name);
  void LightLamps();
  int WriteSettingsPages();
  void AddYearOfCalls();
  int WriteChargeOverview();
  int WriteAddressBook();
  bool WriteIconSheet();

  QString folder_;
  CMainDlg& window_;
  sim::SimDevice& device_;
};

}  // namespace lumo
