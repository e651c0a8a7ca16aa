/*
 * Writes one line of text per firmware update and reads the end of that text back for display.
 * Append takes the line from Line, which passes the text fields through Field so that tabs and
 * line ends remain separators only. An UpdateLog holds nothing but the path, and each Append or
 * Text opens the file anew.
 */
#include "update/update_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/user_folders.h"

namespace lumo {

namespace {

std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string LocalTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string UpdateLog::DefaultPath() {
  // A variable that is set but empty counts as not set.
  if (const char* path = std::getenv("LUMO_UPDATE_LOG"); path && *path) return path;
  return UserFolders::DataHome() + "/lumo-config/update.log";
}

std::string UpdateLog::Line(const UpdateLogEntry& entry) {
  char seconds[32];
  // One decimal place: 75.26 seconds become "75.3".
  std::snprintf(seconds, sizeof seconds, "%.1f", entry.seconds);
  // The C locale's point, whatever the program's locale says.
  for (char* c = seconds; *c; ++c) {
    if (*c == ',') *c = '.';
  }
  std::string line = LocalTime(entry.startedAt);
  // This order fixes the columns: the start time, these six, then the seconds, eight in all. An
  // empty field still gets its tab, so the later columns do not shift.
  for (const std::string* field : {&entry.file, &entry.fileType, &entry.fileVersion,
                                   &entry.versionBefore, &entry.versionAfter, &entry.result}) {
    line += '\t' + Field(*field);
  }
  return line + '\t' + seconds;
}

bool UpdateLog::Append(const UpdateLogEntry& entry) const {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  // The error is not looked at, since open() below fails when the folder is missing.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // One write of the whole line with O_APPEND: two programs appending at once
  // never interleave within a line.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string line = Line(entry) + '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == line.size() && ::fsync(fd) == 0;
  // close() stands first in the expression so that the descriptor is released even when the write
  // failed.
  return ::close(fd) == 0 && written;
}

std::string UpdateLog::Text() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // For a log of 307200 bytes, reading starts at 307200 - 262144 = 45056.
  std::streamoff from = size > static_cast<std::streamoff>(kShownBytes)
                            ? size - static_cast<std::streamoff>(kShownBytes)
                            : 0;
  in.seekg(from);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  // Cut in the middle: begin at the next whole line.
  if (from > 0) {
    const std::size_t line = all.find('\n');
    all.erase(0, line == std::string::npos ? all.size() : line + 1);
  }
  return all;
}

}  // namespace lumo
