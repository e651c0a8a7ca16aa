#pragma once

#include <string>

namespace lumo {

// The update page as the firmware update sees it while it runs, on the user
// interface thread inside the transmit button's handler: each call shows its
// change at once.
class UpdatePageView {
 public:
  virtual ~UpdatePageView() = default;

  // The update file the page names, as a Linux path (drive letters mapped);
  // empty when the path cannot be mapped.
  virtual std::string UpdateFilePath() const = 0;
  // The status and information text.
  virtual void SetStatusText(const std::string& text) = 0;
  // The progress bar, 0..100.
  virtual void SetProgress(int percent) = 0;
  // The version fields after the telephone system was identified again.
  virtual void ShowVersion(const std::string& version, const std::string& versionDate) = 0;
  // The date of the last update, which OK stores in the live settings.
  virtual void SetLastUpdate(const std::string& text) = 0;
};

}  // namespace lumo
