#include "tools/console_update_view.h"

namespace lumo {

void ConsoleUpdateView::SetProgress(int percent) {
  if (percent < percent_) shownTenth_ = -1;  // a new block
  percent_ = percent;
}

void ConsoleUpdateView::SetStatusText(const std::string& text) {
  if (text == lastText_) return;
  lastText_ = text;
  // A record's status follows its progress: shown when a tenth is reached.
  const bool recordStatus = percent_ >= 0 && text.find('\t') != std::string::npos;
  if (recordStatus) {
    const int tenth = percent_ / 10;
    if (tenth == shownTenth_) return;
    shownTenth_ = tenth;
  }
  std::string line = text;
  for (char& c : line) {
    if (c == '\n') c = ' ';
    if (c == '\t') c = ' ';
  }
  // Runs of blanks from the page's layout collapse to one.
  std::string shown;
  for (char c : line) {
    if (c == ' ' && !shown.empty() && shown.back() == ' ') continue;
    shown += c;
  }
  ui_.PrintLine(shown);
}

void ConsoleUpdateView::ShowVersion(const std::string& version, const std::string& versionDate) {
  ui_.PrintLine("version: " + version);
  ui_.PrintLine("date: " + versionDate);
}

void ConsoleUpdateView::SetLastUpdate(const std::string& text) {
  ui_.PrintLine("updated: " + text);
}

}  // namespace lumo
