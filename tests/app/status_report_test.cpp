/*
 * Tests the status report, a list of four-column lines that is filled in memory, saved as a
 * counted, tab-separated Windows-1252 file and loaded back. The fixture gives the file tests a
 * temporary folder, a report path in it and a recording UI, so that they can compare the raw bytes
 * on disk, the Snapshot of the list and the order of the progress calls. The long-file tests build
 * their input with EntryLines and check which entries survive the loading limit. The last tests
 * need no file: they split single lines and run threads against AddEntry, Snapshot and
 * SetListener.
 */
#include "app/status_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

#include "platform/code_page.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"
#include "ui_port/message_codes.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class StatusReportTest : public ::testing::Test {
 protected:
  // Reads and writes go past CStatusReport, so encoding and line ends are compared as bytes and
  // not through the code under test.
  std::string ReadBytes() const { return test::ReadFile(path_); }
  void WriteBytes(const std::string& bytes) const { test::WriteFile(path_, bytes); }

  test::RecordingUi ui_;
  // Must stay declared before dir_ and path_: members are initialised in declaration order, and
  // both take their value from temp_.
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  std::string path_ = temp_ / "Lumo.txt";
};

TEST_F(StatusReportTest, AddEntryFillsTheFourColumns) {
  CStatusReport report(ui_.Services());
  // Extensions count from 0 but are stored counting from 1, so 2 becomes "3"; -1 stands for no
  // extension and leaves the column empty.
  report.AddEntry("Bienvenido", -1);
  report.AddEntry("Llamada", 2);
  auto entries = report.Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].extension, "");
  EXPECT_EQ(entries[1].extension, "3");
  // Only the shape can be checked, as the value comes from the clock. regex_match has to cover the
  // whole string, so an empty or longer text fails.
  EXPECT_TRUE(std::regex_match(entries[1].date, std::regex(R"(\d\d\.\d\d\.\d{4})")))
      << entries[1].date;
  EXPECT_TRUE(std::regex_match(entries[1].time, std::regex(R"(\d\d:\d\d:\d\d)")))
      << entries[1].time;

  // The second argument selects the columns that AddEntry stamps. With the time column alone, the
  // date stays empty but the entry still has all four fields.
  CStatusReport withoutDate(ui_.Services(), CStatusReport::kTimeColumn);
  withoutDate.AddEntry("x", 0);
  EXPECT_EQ(withoutDate.Snapshot()[0].date, "");
  EXPECT_NE(withoutDate.Snapshot()[0].time, "");
}

TEST_F(StatusReportTest, SavesCountLineAndTabSeparatedEntriesAndLoadsThemBack) {
  CStatusReport report(ui_.Services());
  report.AddEntry("Uno", 0);
  report.AddEntry("Sin extensión", -1);
  report.AddEntry("Tres", 3);
  ASSERT_TRUE(report.Save(path_));

  // Date and time are known only after AddEntry, so the expected file is built from the snapshot;
  // what is fixed here is the count line, the column order, the tabs and the LF.
  auto entries = report.Snapshot();
  std::string expected = "3\n";
  for (const auto& e : entries) {
    // Entries hold UTF-8 and the file Windows-1252, so the message has to be converted before the
    // bytes can match.
    expected += FromUtf8(e.message, CodePage::Cp1252) + "\t" + e.extension + "\t" + e.date + "\t" +
                e.time + "\n";
  }
  EXPECT_EQ(ReadBytes(), expected);
  // The ó is the single byte F3, and the two tabs in a row show that an empty extension keeps its
  // column. Without the second tab the date would be read back as the extension.
  EXPECT_NE(ReadBytes().find("Sin extensi\xF3n\t\t"), std::string::npos)
      << "Windows-1252, empty ext";

  CStatusReport loaded(ui_.Services());
  ASSERT_TRUE(loaded.Load(path_));
  // An entry added after loading goes behind the three loaded ones, to index 3.
  loaded.AddEntry("Bienvenido", -1);
  auto back = loaded.Snapshot();
  ASSERT_EQ(back.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], entries[i]);
  EXPECT_EQ(back[3].message, "Bienvenido");
}

TEST_F(StatusReportTest, SavedFileKeepsTheModeOfTheFileItReplaces) {
  CStatusReport report(ui_.Services());
  report.AddEntry("Uno", 0);
  ASSERT_TRUE(report.Save(path_));
  struct stat fresh {};
  ASSERT_EQ(stat(path_.c_str(), &fresh), 0);
  // Masking with 0777 leaves the permission bits, as st_mode also carries the file type.
  EXPECT_EQ(fresh.st_mode & 0777, 0644u);
  // 0640 differs from the 0644 of a fresh report, so a save that replaced the file without
  // carrying its mode over would be noticed.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(report.Save(path_));
  struct stat replaced {};
  ASSERT_EQ(stat(path_.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 0777, 0640u);
}

TEST_F(StatusReportTest, SaveShowsProgressPerLineAndClosesIt) {
  CStatusReport report(ui_.Services());
  for (int i = 0; i < 4; ++i) report.AddEntry("l", 0);
  ASSERT_TRUE(report.Save(path_));
  auto calls = ui_.ProgressCalls();
  ASSERT_EQ(calls.size(), 5u);
  // The percentage tells what was done before the line at hand: 0, 1, 2 and 3 of 4 lines give 0,
  // 25, 50 and 75. 100 is not reported; the fifth call closes the bar. Saving uses the same text
  // id as loading.
  int expected[] = {0, 25, 50, 75};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].id, ProgressTextId::kLoadingStatusReport);
    EXPECT_EQ(calls[i].percent, expected[i]);
  }
  EXPECT_EQ(calls[4].id, kProgressClose);
}

TEST_F(StatusReportTest, EmptyListLeavesTheOldFileUntouched) {
  WriteBytes("1\nalt\t1\t01.01.2001\t10:00:00\n");
  CStatusReport report(ui_.Services());
  report.AddEntry("neu", 0);
  report.Clear();
  EXPECT_EQ(report.Count(), 0u);
  // Saving an empty list counts as success but neither writes nor shows progress, so a cleared
  // list does not wipe the report on disk.
  EXPECT_TRUE(report.Save(path_));
  EXPECT_EQ(ReadBytes(), "1\nalt\t1\t01.01.2001\t10:00:00\n");
  EXPECT_TRUE(ui_.ProgressCalls().empty());
}

TEST_F(StatusReportTest, SaveFailsInAMissingFolderAndKeepsTheLines) {
  CStatusReport report(ui_.Services());
  report.AddEntry("x", 0);
  EXPECT_FALSE(report.Save((dir_ / "missing" / "Lumo.txt").string()));
  EXPECT_EQ(report.Count(), 1u);
  // A failed save leaves nothing behind, neither the missing folder nor a partly written file.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(StatusReportTest, LoadsWindows1252WithCrLfLineEnds) {
  WriteBytes(
      "2\r\nLlamada de "
      "Jos\xE9\t2\t03.04.2005\t06:07:08\r\n\xBFQu\xE9?\t\t03.04.2005\t06:07:09\r\n");
  CStatusReport report(ui_.Services());
  ASSERT_TRUE(report.Load(path_));
  auto entries = report.Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  // The CR has to go together with the LF, or it would end up in the time column. The bytes E9 and
  // BF arrive as the UTF-8 letters é and ¿.
  EXPECT_EQ(entries[0], (StatusEntry{"Llamada de José", "2", "03.04.2005", "06:07:08"}));
  EXPECT_EQ(entries[1], (StatusEntry{"¿Qué?", "", "03.04.2005", "06:07:09"}));
}

TEST_F(StatusReportTest, LoadAppendsToTheLinesAlreadyThere) {
  WriteBytes("1\nb\t1\td\tt\n");
  CStatusReport report(ui_.Services());
  report.AddEntry("a", -1);
  ASSERT_TRUE(report.Load(path_));
  ASSERT_EQ(report.Count(), 2u);
  EXPECT_EQ(report.Snapshot()[1].message, "b");
}

// A count of 0 or a first line without a number still loads every line; the
// bar then follows the lines in the file and ends at 100 %.
TEST_F(StatusReportTest, ZeroOrMissingCountStillLoadsEveryLine) {
  for (std::string first : {"0", "kein", ""}) {
    SCOPED_TRACE(first);
    WriteBytes(first + "\na\t1\td\tt\nb\t2\td\tt\nc\t3\td\tt\nd\t4\td\tt\n");
    // The recorder is shared by the three rounds, so the calls of the round before have to go
    // first.
    ui_.Clear();
    CStatusReport report(ui_.Services());
    ASSERT_TRUE(report.Load(path_));
    EXPECT_EQ(report.Count(), 4u);
    std::vector<int> percents;
    for (auto& p : ui_.ProgressCalls()) {
      // The closing call is recorded in the same list under its own id and is no step of the bar.
      if (p.id == ProgressTextId::kLoadingStatusReport) percents.push_back(p.percent);
    }
    // Two zeros come before the first entry is counted, then each of the four entries adds 25.
    EXPECT_EQ(percents, (std::vector<int>{0, 0, 25, 50, 75, 100}));
    EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);
  }
}

TEST_F(StatusReportTest, CountSmallerThanTheLinesKeepsTheBarAtMost100) {
  WriteBytes("1\na\t\t\t\nb\t\t\t\nc\t\t\t\n");
  CStatusReport report(ui_.Services());
  ASSERT_TRUE(report.Load(path_));
  EXPECT_EQ(report.Count(), 3u);
  // With a count of 1, the third line would come to 300 % if the bar trusted the first line of the
  // file.
  for (auto& p : ui_.ProgressCalls()) EXPECT_LE(p.percent, 100);
}

TEST_F(StatusReportTest, MissingFileFailsAndLeavesTheProgressOpen) {
  CStatusReport report(ui_.Services());
  report.AddEntry("vorher", 0);
  EXPECT_FALSE(report.Load(path_));
  EXPECT_EQ(report.Count(), 1u);
  auto calls = ui_.ProgressCalls();
  // Load shows the bar before it finds out that the file is missing, and no kProgressClose follows
  // the failure. The entry added before stays.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, ProgressTextId::kLoadingStatusReport);
}

// A named pipe or a folder under the report's name is not a report: the load
// fails at once instead of waiting for a writer.
TEST_F(StatusReportTest, APipeOrAFolderInPlaceOfTheFileFailsWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  CStatusReport report(ui_.Services());
  // Opening a pipe for reading normally blocks until a writer comes, so Load runs in a task of its
  // own and the test waits at most ten seconds.
  auto loaded = std::async(std::launch::async, [&] { return report.Load(path_); });
  // After a timeout the pipe is opened for writing to release the reader. The future of std::async
  // waits for its task when it is destroyed, so the test would otherwise hang instead of failing.
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ::close(::open(path_.c_str(), O_WRONLY));  // let the blocked reader go
    FAIL() << "Load waited for a writer of the pipe";
  }
  EXPECT_FALSE(loaded.get());
  EXPECT_EQ(report.Count(), 0u);

  // The pipe has to go first, as a folder cannot be created under a name that is in use.
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_FALSE(report.Load(path_));
  EXPECT_EQ(report.Count(), 0u);
}

// --- Long files ----------------------------------------------------------------------

// "<n>\tx\td\tt" for n in [first, first + count), each followed by lineEnd.
std::string EntryLines(int first, int count, const std::string& lineEnd = "\n") {
  // The number is the message, so a test can tell from an entry which line of the file it came
  // from.
  std::string text;
  for (int n = first; n < first + count; ++n) text += std::to_string(n) + "\t1\td\tt" + lineEnd;
  return text;
}

// Only the last entry lines of a long file are loaded (blank lines are no
// entries and do not count); the file is left exactly as it was.
TEST_F(StatusReportTest, ALongFileLoadsOnlyItsLastLinesAndStaysAsItIs) {
  constexpr int kMax = static_cast<int>(CStatusReport::kMaxLoadedLines);
  struct Case {
    const char* name;
    std::string text;
    int firstLoaded;  // the number of the first entry that is loaded
    bool leftOut;
  };
  // The limit is 10000. Entries 0 to 10000 are one too many, so loading starts at 1. The last case
  // has 30000 lines and one more without a line end, 30001 in all, so its last 10000 start at
  // 20001, which is 2 * kMax + 1. The count in the first line may be wrong, as 3 and 0 show.
  const Case cases[] = {
      {"one line too many", "10001\n" + EntryLines(0, kMax + 1), 1, true},
      {"exactly the limit", "10000\n" + EntryLines(0, kMax), 0, false},
      {"blank lines are no entries",
       "3\n\n\r\n" + EntryLines(0, 1) + "\n" + EntryLines(1, kMax - 1, "\r\n") + "\n\n", 0, false},
      {"many more, CR LF, no last line end",
       "0\r\n" + EntryLines(0, 3 * kMax, "\r\n") + "30000\t1\td\tt", 2 * kMax + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.text);
    ui_.Clear();
    CStatusReport report(ui_.Services());
    ASSERT_TRUE(report.Load(path_));
    EXPECT_EQ(report.LeftOutOlderLines(), c.leftOut);
    auto entries = report.Snapshot();
    ASSERT_EQ(entries.size(), CStatusReport::kMaxLoadedLines);
    EXPECT_EQ(entries.front().message, std::to_string(c.firstLoaded));
    EXPECT_EQ(entries.back(),
              (StatusEntry{std::to_string(c.firstLoaded + kMax - 1), "1", "d", "t"}));
    EXPECT_EQ(ReadBytes(), c.text);
    for (auto& p : ui_.ProgressCalls()) EXPECT_LE(p.percent, 100);
    EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);
  }
}

long PeakResidentKilobytes() {
  // ru_maxrss is the highest resident size the process has reached so far, in kilobytes on Linux,
  // and it does not fall when memory is freed. A difference of two calls is therefore the growth
  // of the peak.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A report of a million lines (40 MB) would take several hundred MB as a list;
// only the last lines are read, and the memory does not follow the file.
TEST_F(StatusReportTest, AHugeFileIsLoadedInBoundedMemory) {
  {
    std::string chunk = "1000000\n";
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Written in 100 parts of 10000 lines, because a text of the whole file in the test would
    // itself raise the peak and hide what Load needs. The count line goes out with the first part.
    for (int n = 0; n < 1'000'000; n += 10'000) {
      chunk += EntryLines(n, 10'000, "\r\n");
      std::fwrite(chunk.data(), 1, chunk.size(), file);
      chunk.clear();
    }
    std::fclose(file);
  }
  const long before = PeakResidentKilobytes();
  CStatusReport report(ui_.Services());
  ASSERT_TRUE(report.Load(path_));
  const long grownKb = PeakResidentKilobytes() - before;
  EXPECT_EQ(report.Count(), CStatusReport::kMaxLoadedLines);
  EXPECT_TRUE(report.LeftOutOlderLines());
  // 1000000 entries less the last 10000 leave 990000 as the first one loaded.
  EXPECT_EQ(report.Snapshot().front().message, "990000");
  // A million entries with four text columns each would need far more than these 32 MB.
  EXPECT_LT(grownKb, 32 * 1024) << "the load grew the process by " << grownKb << " kB";
}

// A file without line ends is one line: it is cut, not read into memory whole.
TEST_F(StatusReportTest, AnEndlessLineIsCut) {
  WriteBytes("1\n" + std::string(3 * CStatusReport::kMaxLineBytes, 'x') + "\t1\td\tt\n");
  CStatusReport report(ui_.Services());
  ASSERT_TRUE(report.Load(path_));
  ASSERT_EQ(report.Count(), 1u);
  // The cut falls before the first tab, so the whole rest is the message and the other columns are
  // lost. What follows the cut does not become an entry of its own, and LeftOutOlderLines speaks
  // only of dropped entries, not of a cut one.
  EXPECT_EQ(report.Snapshot()[0].message, std::string(CStatusReport::kMaxLineBytes, 'x'));
  EXPECT_FALSE(report.LeftOutOlderLines());
}

TEST(StatusReportSplit, SplitsFieldsAndLeavesMissingOnesEmpty) {
  struct Case {
    std::string line;
    StatusEntry expected;
  } cases[] = {
      {"m\t1\td\tt", {"m", "1", "d", "t"}},       {"m\t\td\tt", {"m", "", "d", "t"}},
      {"nur Text", {"nur Text", "", "", ""}},     {"m\t2", {"m", "2", "", ""}},
      {"m\t1\td\tt\tmehr", {"m", "1", "d", "t"}}, {"\t\t\t", {"", "", "", ""}},
  };
  // Missing fields become empty and a fifth one is dropped: "nur Text" fills only the message, and
  // "mehr" is lost.
  for (const auto& c : cases) EXPECT_EQ(CStatusReport::SplitLine(c.line), c.expected) << c.line;
}

class CountingListener : public StatusReportListener {
 public:
  void OnStatusReportChanged() override { ++calls; }
  // Atomic, because the callback runs on whichever thread adds the line, here four at once.
  std::atomic<int> calls{0};
};

TEST(StatusReportThreads, ConcurrentAddEntryKeepsEveryLineAndTellsTheListener) {
  CStatusReport report;
  CountingListener listener;
  report.SetListener(&listener);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&report, t] {
      for (int i = 0; i < 200; ++i) report.AddEntry("linea", t);
    });
  }
  // These snapshots are taken while the adding threads may still be running, so reading overlaps
  // with writing; their content does not matter.
  for (int i = 0; i < 50; ++i) (void)report.Snapshot();
  for (auto& th : threads) th.join();
  EXPECT_EQ(report.Count(), 800u);
  // One call for each line, 4 * 200 = 800, so changes are not merged. Clear counts as a change too
  // and makes it 801.
  EXPECT_EQ(listener.calls.load(), 800);
  std::uint64_t before = report.Generation();
  report.Clear();
  EXPECT_NE(report.Generation(), before);
  EXPECT_EQ(listener.calls.load(), 801);
}

// The view removes itself before it is deleted while the indication thread
// may be telling it of a line: removing waits for that call to end.
class BlockingListener : public StatusReportListener {
 public:
  // Holds the thread that adds the line inside the callback until the test sets released. Waiting
  // on changed gives the mutex free, so the test can get at both flags meanwhile.
  void OnStatusReportChanged() override {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return released; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};

TEST(StatusReportThreads, RemovingTheListenerWaitsForACallUnderWay) {
  CStatusReport report({}, 0);
  auto listener = std::make_unique<BlockingListener>();
  report.SetListener(listener.get());
  std::thread adder([&report] { report.AddEntry("linea", 0); });
  {
    // Without this wait the listener could be removed before the callback had begun, and
    // SetListener would have nothing to wait for.
    std::unique_lock lock(listener->mutex);
    listener->changed.wait(lock, [&] { return listener->entered; });
  }
  auto removed = std::async(std::launch::async, [&report] { report.SetListener(nullptr); });
  // A timeout is the wanted result: SetListener must still be waiting, as the callback has not
  // been released.
  EXPECT_EQ(removed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  {
    // Set under the mutex, so the change cannot fall between the listener's test of released and
    // its going to sleep, where the notification would be lost.
    std::lock_guard lock(listener->mutex);
    listener->released = true;
  }
  listener->changed.notify_all();
  // SetListener must have returned before the listener is deleted below.
  removed.get();
  adder.join();
  listener.reset();  // safe now: nothing calls it any more
  report.AddEntry("otra", 1);
  EXPECT_EQ(report.Count(), 2u);
}

}  // namespace
}  // namespace lumo
