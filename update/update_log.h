#pragma once

#include <cstdint>
#include <string>

namespace lumo {

// The outcome of one firmware update, as the update log keeps it.
struct UpdateLogEntry {
  std::int64_t startedAt = 0;  // seconds since 1970-01-01 UTC
  std::string file;            // the update file's path
  std::string fileType;        // its device type ("KBQ-V2")
  std::string fileVersion;     // its version text ("01.04.00.")
  std::string versionBefore;   // the telephone system's firmware before
  std::string versionAfter;    // and after (as identified at the end)
  std::string result;          // the outcome in the user's words
  double seconds = 0;          // time taken
};

// A text file of one line per update, appended to and never rewritten:
// tab-separated columns (the update page's header line names them) in
// UTF-8, the date as the local time "2025-01-31 10:22:33". Tabs and line
// breaks inside a field become blanks, so that every update stays one line.
class UpdateLog {
 public:
  explicit UpdateLog(std::string path) : path_(std::move(path)) {}

  // $LUMO_UPDATE_LOG, else the user's data folder's lumo-config/update.log.
  static std::string DefaultPath();
  const std::string& Path() const { return path_; }

  // Appends the entry (the folder is made when missing); false when the file
  // could not be written.
  bool Append(const UpdateLogEntry& entry) const;
  // The entry's line, without the line end.
  static std::string Line(const UpdateLogEntry& entry);
  // The whole log (empty when there is none yet); at most the last kShownBytes.
  static constexpr std::size_t kShownBytes = 256 * 1024;
  std::string Text() const;

 private:
  std::string path_;
};

}  // namespace lumo
