#pragma once

#include <string>

#include "tools/console_ui.h"
#include "update/update_page_view.h"

namespace lumo {

// The update page for lumo-cli update: each status text on its own line on
// standard output, the status of the records only at every tenth of a block
// (and its end), the new version when the telephone system was identified.
class ConsoleUpdateView : public UpdatePageView {
 public:
  ConsoleUpdateView(ConsoleUi& ui, std::string path) : ui_(ui), path_(std::move(path)) {}

  std::string UpdateFilePath() const override { return path_; }
  void SetStatusText(const std::string& text) override;
  void SetProgress(int percent) override;
  void ShowVersion(const std::string& version, const std::string& versionDate) override;
  void SetLastUpdate(const std::string& text) override;

 private:
  ConsoleUi& ui_;
  std::string path_;
  std::string lastText_;
  int percent_ = -1;
  int shownTenth_ = -1;
};

}  // namespace lumo
