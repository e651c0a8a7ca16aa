#include "app/status_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "app/status_file_tail.h"
#include "platform/code_page.h"

namespace lumo {

namespace {

std::string FormatNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}

int Percent(std::size_t done, std::size_t total) {
  if (total == 0) return 100;
  std::size_t percent = done * 100 / total;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

// Reads one line without its line end (LF or CR LF). False at the end of the
// file when nothing was read. Bytes beyond kMaxLineBytes are skipped: a
// report line is a short text, and a file without line ends must not be read
// into memory whole.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < CStatusReport::kMaxLineBytes) line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The leading decimal digits of a text; 0 when it does not start with one.
std::size_t LeadingCount(const std::string& text) {
  std::size_t count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

bool WriteText(std::FILE* file, const std::string& utf8) {
  std::string bytes = FromUtf8(utf8, CodePage::Cp1252);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Opened without blocking, so that a named pipe under the report's name cannot
// hold the start-up waiting for a writer; only a regular file is read.
std::FILE* OpenRegularFile(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (!file) ::close(descriptor);
  return file;
}

}  // namespace

CStatusReport::CStatusReport(const UiServices& ui, int columnFlags)
    : ui_(ui), columnFlags_(columnFlags) {}

void CStatusReport::AddEntry(const std::string& text, int extension, int /*unused*/) {
  StatusEntry entry;
  entry.message = text;
  if (extension != -1) entry.extension = std::to_string(extension + 1);
  if (columnFlags_ & kDateColumn) entry.date = FormatNow("%d.%m.%Y");
  if (columnFlags_ & kTimeColumn) entry.time = FormatNow("%H:%M:%S");
  Append(std::move(entry));
}

void CStatusReport::Append(StatusEntry entry) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  NotifyChanged();
}

void CStatusReport::Clear() {
  {
    std::lock_guard lock(mutex_);
    entries_.clear();
    ++generation_;
  }
  NotifyChanged();
}

std::size_t CStatusReport::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<StatusEntry> CStatusReport::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<StatusEntry> CStatusReport::EntriesFrom(std::size_t first,
                                                    std::uint64_t& generation) const {
  std::lock_guard lock(mutex_);
  generation = generation_;
  if (first >= entries_.size()) return {};
  return std::vector<StatusEntry>(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                                  entries_.end());
}

std::uint64_t CStatusReport::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void CStatusReport::SetListener(StatusReportListener* listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = listener;
}

void CStatusReport::NotifyChanged() {
  std::lock_guard lock(listenerMutex_);
  if (listener_) listener_->OnStatusReportChanged();
}

StatusEntry CStatusReport::SplitLine(const std::string& line) {
  std::string fields[4];
  std::size_t position = 0;
  for (int i = 0; i < 4 && position <= line.size(); ++i) {
    std::size_t tab = line.find('\t', position);
    if (tab == std::string::npos) {
      fields[i] = line.substr(position);
      break;  // a short line: the fields after it stay empty
    }
    fields[i] = line.substr(position, tab - position);
    position = tab + 1;
  }
  return StatusEntry{fields[0], fields[1], fields[2], fields[3]};
}

// An empty report leaves an existing file alone. The file is written beside
// the target and renamed over it, so a failed save keeps the previous report.
bool CStatusReport::Save(const std::string& path) const {
  std::vector<StatusEntry> entries = Snapshot();
  if (entries.empty()) return true;

  std::string temporary = path + ".XXXXXX";
  int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return false;
  // mkstemp makes the file private; the report keeps the mode of the file it
  // replaces, or the usual mode of a new file.
  struct stat existing {};
  fchmod(descriptor, stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644);
  std::FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }

  bool ok = WriteText(file, std::to_string(entries.size()) + "\n");
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    ui_.ShowProgress(ProgressTextId::kLoadingStatusReport, Percent(i, entries.size()));
    const StatusEntry& e = entries[i];
    ok = WriteText(file, e.message + "\t" + e.extension + "\t" + e.date + "\t" + e.time + "\n");
  }
  ui_.ShowProgress(kProgressClose, 100);
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

bool CStatusReport::Load(const std::string& path) {
  leftOutOlderLines_ = false;
  ui_.ShowProgress(ProgressTextId::kLoadingStatusReport, 0);
  // The progress window stays open; the start-up's next progress reuses it.
  std::FILE* file = OpenRegularFile(path);
  if (!file) return false;

  std::string first;
  ReadLine(file, first);
  std::size_t expected = LeadingCount(first);
  // Only the last lines of a long file are read; the file itself stays as it
  // is until the next Save writes the list.
  StatusFileTail::Result tail = StatusFileTail::Find(file, std::ftell(file), kMaxLoadedLines);
  leftOutOlderLines_ = tail.leftOut;
  // Lines left out, a count of 0 or no number: the bar follows the lines
  // that are read.
  if (tail.leftOut || expected == 0) expected = tail.lines;

  bool ok =
      !tail.readFailed && std::fseek(file, tail.start, SEEK_SET) == 0 && LoadLines(file, expected);
  std::fclose(file);
  ui_.ShowProgress(kProgressClose, 100);
  return ok;
}

bool CStatusReport::LoadLines(std::FILE* file, std::size_t expected) {
  std::string line;
  for (std::size_t i = 0;; ++i) {
    ui_.ShowProgress(ProgressTextId::kLoadingStatusReport, Percent(i, expected));
    if (!ReadLine(file, line)) break;
    if (line.empty()) continue;  // a blank line holds no entry
    Append(SplitLine(ToUtf8(line, CodePage::Cp1252)));
  }
  return !std::ferror(file);
}

}  // namespace lumo
