#pragma once

#include <QElapsedTimer>

#include "app/ui/settings_page.h"
#include "update/update_page_view.h"

namespace lumo {

class MainObjects;

// The tab "Actualización" (template 410): the firmware version of the
// telephone system, the update file with what it holds (evaluated against
// the connected telephone system), and the service buttons that the command
// line's "hidden" switch shows. The dialog's transmit button on this page
// starts the firmware update (RunFirmwareUpdate), which shows its steps in
// the page's status text and progress bar; the update log's button shows the
// outcome of every update made.
class CUpdatePage : public CSettingsPage, public UpdatePageView {
  Q_OBJECT

 public:
  CUpdatePage(MainObjects& objects, bool serviceButtons, const QFont& font, QWidget* parent);

  // Refills the version fields and the file from the live settings (a file
  // chosen but not applied is replaced by the stored one) and evaluates it.
  bool CanLeave() override;
  // The file and the last update date into the live settings.
  bool Apply() override;
  bool Transmit() override;

  // UpdatePageView.
  std::string UpdateFilePath() const override;
  void SetStatusText(const std::string& text) override;
  void SetProgress(int percent) override;
  void ShowVersion(const std::string& version, const std::string& versionDate) override;
  void SetLastUpdate(const std::string& text) override;

  // The information text about the file the edit names.
  void EvaluateFile();

 private:
  void ShowSettings();
  void Browse();
  void ShowUpdateLog();
  void KeepPainting();

  MainObjects& objects_;
  QElapsedTimer paintTimer_;
  bool updating_ = false;  // inside Transmit
};

}  // namespace lumo
