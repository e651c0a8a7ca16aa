#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "ui_port/status_report_sink.h"
#include "ui_port/ui_services.h"

namespace lumo {

// One line of the status report: the four column texts as the list shows them.
struct StatusEntry {
  std::string message;
  std::string extension;  // "1".."4" or empty
  std::string date;       // "%d.%m.%Y", empty without the date column
  std::string time;       // "%H:%M:%S", empty without the time column

  bool operator==(const StatusEntry&) const = default;
};

// Told when the report changed. Called on the thread that changed it (the
// indication thread adds lines too), outside the lock of the lines; it must
// not call SetListener.
class StatusReportListener {
 public:
  virtual ~StatusReportListener() = default;
  virtual void OnStatusReportChanged() = 0;
};

// The running log of the main window ("Informe de estado"). It holds the lines
// the list view shows; the view reads them through Snapshot/Count/Generation.
// Files are Windows-1252 text: a count line, then one line per entry with the
// four fields separated by tabs.
class CStatusReport : public StatusReportSink {
 public:
  enum ColumnFlag : int { kDateColumn = 1, kTimeColumn = 2 };
  // Load reads at most the last this many entry lines of a file, each cut to
  // kMaxLineBytes: memory and start-up time stay bounded however long the
  // file has grown.
  static constexpr std::size_t kMaxLoadedLines = 10000;
  static constexpr std::size_t kMaxLineBytes = 4096;

  // ui shows the progress of Save and Load.
  explicit CStatusReport(const UiServices& ui = {}, int columnFlags = kDateColumn | kTimeColumn);

  // Thread-safe. extension is 0..3, or -1 for none.
  void AddEntry(const std::string& text, int extension, int unused = 0) override;
  void Clear();

  // Both return success; neither shows a message; both show their progress.
  bool Save(const std::string& path) const;
  bool Load(const std::string& path);
  // The last Load found more than kMaxLoadedLines entry lines and took only
  // the last ones (the caller tells the user).
  bool LeftOutOlderLines() const { return leftOutOlderLines_; }

  int ColumnFlags() const { return columnFlags_; }
  std::size_t Count() const;
  std::vector<StatusEntry> Snapshot() const;
  // The lines from index first on, and the generation they belong to, taken
  // together (a view catching up copies only what is new).
  std::vector<StatusEntry> EntriesFrom(std::size_t first, std::uint64_t& generation) const;
  // Changes whenever lines were removed or replaced (Clear, Load), so that a
  // view knows it cannot simply append the new lines.
  std::uint64_t Generation() const;

  // Once it returns, the previous listener is not called any more (a call
  // under way on another thread has ended), so it may be deleted.
  void SetListener(StatusReportListener* listener);

  // Splits one file line into the four fields. Fields missing from a short
  // line are empty; text after a fourth tab is not used.
  static StatusEntry SplitLine(const std::string& line);

 private:
  void Append(StatusEntry entry);
  void NotifyChanged();
  bool LoadLines(std::FILE* file, std::size_t expected);

  const UiServices ui_;
  const int columnFlags_;
  mutable std::mutex mutex_;
  std::vector<StatusEntry> entries_;
  std::uint64_t generation_ = 0;
  bool leftOutOlderLines_ = false;  // user interface thread only
  // Held while the listener is told, so that SetListener waits for that call.
  std::mutex listenerMutex_;
  StatusReportListener* listener_ = nullptr;
};

}  // namespace lumo
