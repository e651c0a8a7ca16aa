// Kills a writer of each kind of file (tests/app/crash/crash_writer.cpp) with
// SIGKILL at random moments, and after each kill checks the files as the
// program would find them at its next start: every file opens, a table's
// records only grow by whole records of the writer (or lose deleted ones to
// a pack), the last write the writer announced is there, and no temporary
// file is left once the file was opened. LUMO_CRASH_KILLS sets the kills per
// kind (a short run by default); LUMO_CRASH_SEED the random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "addressbook/address_table.h"
#include "app/status_report.h"
#include "platform/clock.h"
#include "platform/registry/registry_file.h"
#include "platform/temporary_file.h"
#include "records/charge_table.h"
#include "settings/settings.h"
#include "tests/app/crash/crash_names.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::test {
namespace {

constexpr int kDefaultKills = 6;
// Every so many rounds the folder starts empty again: the writer then
// creates its file, and a kill may come during the creation.
constexpr int kRoundsPerFolder = 4;
constexpr int kLongestLifeMs = 50;

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// What a round found wrong; all stay 0 in a sound run.
struct Figures {
  int kills = 0;
  int losses = 0;          // the announced write missing
  int unopenable = 0;      // a file that does not open
  int damaged = 0;         // records or values that no write of the writer made
  int staleTemporary = 0;  // temporary files left after the file was opened
  int writerFailures = 0;  // the writer ended by itself
  // How the kills fell: after the writer's first completed write, and the
  // temporary files they left for the next open to remove.
  int killsAfterAWrite = 0;
  int temporaryLeftByKills = 0;
};

// One record of a table as the check reads it back.
struct Row {
  std::string key;
  std::string value;
  bool deleted = false;
  bool operator==(const Row&) const = default;
};

struct Child {
  pid_t pid = -1;
  int output = -1;
};

Child StartWriter(const std::string& kind, const std::string& folder, int run) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const std::string runText = std::to_string(run);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execl(LUMO_CRASH_WRITER, LUMO_CRASH_WRITER, kind.c_str(), folder.c_str(), runText.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// The last number the writer announced (0: none), once it has ended.
long LastAnnounced(int output) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(output);
  const std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return 0;
  const std::size_t start = text.rfind('\n', end - 1);
  return std::atol(text.substr(start == std::string::npos ? 0 : start + 1).c_str());
}

int TemporaryFilesIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += TemporaryFile::IsTemporaryOf("", entry.path().filename().string());
  }
  return count;
}

std::optional<std::vector<Row>> AddressRows(const std::string& path) {
  AddressTable table;
  if (!table.Open(path)) return std::nullopt;
  std::vector<Row> rows;
  AddressRecord record;
  for (long r = 1; r <= table.RecordCount(); ++r) {
    if (!table.Read(r, record)) return std::nullopt;
    rows.push_back({record[AddressRecord::kDesignation], record[AddressRecord::kTelephone],
                    table.IsDeleted(r) != 0});
  }
  return rows;
}

std::optional<std::vector<Row>> ChargeRows(const std::string& path) {
  ChargeTable table;
  if (!table.Open(path)) return std::nullopt;
  std::vector<Row> rows;
  ChargeRecord record;
  for (long r = 1; r <= table.RecordCount(); ++r) {
    if (!table.Read(r, record)) return std::nullopt;
    rows.push_back({record.number, std::to_string(record.units), false});
  }
  return rows;
}

std::vector<Row> WithoutDeleted(const std::vector<Row>& rows) {
  std::vector<Row> kept;
  for (const Row& row : rows) {
    if (!row.deleted) kept.push_back(row);
  }
  return kept;
}

bool StartsWith(const std::vector<Row>& rows, const std::vector<Row>& prefix) {
  return rows.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), rows.begin());
}

class CrashTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Kind() const { return GetParam(); }
  std::string Path(const char* name) const { return folder_->Path() + "/" + name; }

  void Round(int run) {
    if (run % kRoundsPerFolder == 0) {
      folder_.emplace();
      previous_.clear();
      previousLines_ = 0;
    }
    Child child = StartWriter(Kind(), folder_->Path(), run);
    ASSERT_GT(child.pid, 0);
    GetClock().SleepFor(Clock::Duration(life_(random_)));
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    const long announced = LastAnnounced(child.output);
    ++figures_.kills;
    if (!WIFSIGNALED(status)) ++figures_.writerFailures;
    if (announced > 0) ++figures_.killsAfterAWrite;
    figures_.temporaryLeftByKills += TemporaryFilesIn(folder_->Path());
    Check(run, announced);
    figures_.staleTemporary += TemporaryFilesIn(folder_->Path());
  }

  void Check(int run, long announced) {
    const std::string kind = Kind();
    if (kind == "settings") return CheckSettings(run, announced);
    if (kind == "status-report") return CheckStatusReport(announced);
    const bool addresses = kind != "charge-append";
    std::optional<std::vector<Row>> rows =
        addresses ? AddressRows(Path(kCrashAddressFile)) : ChargeRows(Path(kCrashChargeFile));
    if (!rows) {
      ++figures_.unopenable;
      folder_.emplace();  // the next rounds start afresh
      previous_.clear();
      return;
    }
    if (kind == "address-pack") {
      CheckPacked(*rows, run, announced);
    } else {
      CheckAppended(*rows, run, announced, addresses ? "1" : "");
    }
    previous_ = std::move(*rows);
  }

  // The records of the runs before, then this run's writes 1..m in order.
  void CheckAppended(const std::vector<Row>& rows, int run, long announced, std::string value) {
    if (!StartsWith(rows, previous_)) {
      ++(rows.size() < previous_.size() ? figures_.losses : figures_.damaged);
      return;
    }
    const long written = static_cast<long>(rows.size() - previous_.size());
    for (long n = 1; n <= written; ++n) {
      const Row& row = rows[previous_.size() + static_cast<std::size_t>(n - 1)];
      const std::string expected = value.empty() ? std::to_string(n % 1000) : value;
      if (row != Row{CrashName(run, n, 0), expected, false}) ++figures_.damaged;
    }
    if (written < announced) ++figures_.losses;
    if (written > announced + 1) ++figures_.damaged;
  }

  // The records of the runs before (their deleted ones gone once this run
  // packed), each completed write's second record rewritten, then what the
  // write under way had done: nothing, one or both records appended, the
  // first deleted, the pack, the rewrite.
  void CheckPacked(const std::vector<Row>& rows, int run, long announced) {
    const std::vector<Row> packed = WithoutDeleted(previous_);
    std::size_t at = 0;
    if (StartsWith(rows, previous_)) {
      at = previous_.size();
    } else if (StartsWith(rows, packed)) {
      at = packed.size();
    } else {
      ++figures_.losses;
      return;
    }
    long completed = 0;
    while (at < rows.size() && rows[at] == Row{CrashName(run, completed + 1, 2), "W", false}) {
      ++completed;
      ++at;
    }
    const std::vector<Row> rest(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end());
    const Row first{CrashName(run, completed + 1, 1), "1", false};
    const Row second{CrashName(run, completed + 1, 2), "1", false};
    const Row firstDeleted{first.key, first.value, true};
    const std::vector<std::vector<Row>> underWay = {
        {}, {first}, {first, second}, {firstDeleted, second}, {second}};
    if (std::find(underWay.begin(), underWay.end(), rest) == underWay.end()) ++figures_.damaged;
    if (completed < announced) ++figures_.losses;
    if (completed > announced + 1) ++figures_.damaged;
  }

  void CheckSettings(int run, long announced) {
    RegistryFile file(Path(kCrashRegistryFile));
    const RegistryLoadResult loaded = file.Load();
    if (loaded.status != RegistryFileStatus::kLoaded &&
        loaded.status != RegistryFileStatus::kMissing) {
      ++figures_.unopenable;
      folder_.emplace();
      return;
    }
    CSettings settings;
    settings.LoadAll(file.Store(), ScreenSize{1920, 1080});
    long value = 0;
    for (long n = std::max(1L, announced); n <= announced + 1 && value == 0; ++n) {
      if (settings.AddressFile == CrashName(run, n, 0)) value = n;
    }
    if (announced > 0 && value == 0) ++figures_.losses;
  }

  void CheckStatusReport(long announced) {
    const std::string path = Path(kCrashReportFile);
    CStatusReport report;
    // Loaded as at the program's start, also when there is no file yet.
    const bool exists = std::filesystem::exists(path);
    if (!report.Load(path) && exists) {
      ++figures_.unopenable;
      folder_.emplace();
      previousLines_ = 0;
      return;
    }
    // The file is whole: its count line gives the lines that follow it.
    const std::string text = ReadFile(path);
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    if (exists && std::atol(text.c_str()) != lines - 1) ++figures_.damaged;
    const long count = static_cast<long>(report.Count());
    if (count < std::max(announced, previousLines_)) ++figures_.losses;
    if (announced > 0 && count > announced + 1) ++figures_.damaged;
    previousLines_ = count;
  }

  std::optional<TempFolder> folder_{std::in_place};
  std::vector<Row> previous_;
  long previousLines_ = 0;
  Figures figures_;
  std::mt19937 random_{static_cast<unsigned>(EnvironmentNumber("LUMO_CRASH_SEED", 9))};
  std::uniform_int_distribution<int> life_{0, kLongestLifeMs};
};

TEST_P(CrashTest, FilesSurviveAKillAtAnyMoment) {
  const int kills = EnvironmentNumber("LUMO_CRASH_KILLS", kDefaultKills);
  for (int run = 0; run < kills; ++run) {
    ASSERT_NO_FATAL_FAILURE(Round(run));
  }
  std::cout << Kind() << ": " << figures_.kills << " kills, " << figures_.losses << " losses, "
            << figures_.unopenable << " unopenable, " << figures_.damaged << " damaged, "
            << figures_.staleTemporary << " stale temporary files after reopening, "
            << figures_.writerFailures << " writer failures (" << figures_.killsAfterAWrite
            << " kills after a completed write, " << figures_.temporaryLeftByKills
            << " temporary files left by the kills)\n";
  EXPECT_EQ(figures_.losses, 0);
  EXPECT_EQ(figures_.unopenable, 0);
  EXPECT_EQ(figures_.damaged, 0);
  EXPECT_EQ(figures_.staleTemporary, 0);
  EXPECT_EQ(figures_.writerFailures, 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, CrashTest,
                         ::testing::Values("settings", "address-append", "address-pack",
                                           "charge-append", "status-report"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace lumo::test
