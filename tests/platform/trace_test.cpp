/*
 * Checks that each Trace call adds exactly one whole line to the trace file, whatever its text,
 * length, thread or process. The trace file is one setting for the whole program, so the fixture
 * sets it before each test and clears it afterwards. Tests read the file back without closing or
 * flushing it, so a record has to be there when Trace returns.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() { EXPECT_TRUE(SetTraceFile(path_)); }
  // Runs before the members are destroyed, so tracing has stopped when folder_ goes.
  ~TraceTest() override { SetTraceFile(""); }

  std::string Written() const { return test::ReadFile(path_); }

  test::TempFolder folder_;
  std::string path_ = folder_ / "trace.txt";
};

TEST_F(TraceTest, EveryCallIsExactlyOneLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Line ends at the tail shrink to one; those inside the text become a backslash and a letter.
  const Case cases[] = {
      {"no line end", "no line end\n"},
      {"own line end\n", "own line end\n"},
      {"windows line end\r\n", "windows line end\n"},
      {"several\n\n", "several\n"},
      {"first\nsecond", "first\\nsecond\n"},
      {"carriage\rreturn\n", "carriage\\rreturn\n"},
      {"", "\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    Trace("%s", c.text);
    expected += c.line;
  }
  EXPECT_EQ(Written(), expected);
}

TEST_F(TraceTest, LongTextsAreWrittenWhole) {
  const std::string text(5000, 'x');
  Trace("Now try to close pipe...");
  Trace("%s|%d", text.c_str(), 42);
  EXPECT_EQ(Written(), "Now try to close pipe...\n" + text + "|42\n");
}

TEST_F(TraceTest, LinesFromSeveralThreadsNeverRunTogether) {
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) Trace("thread %d line %d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream lines(Written());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int thread = -1, number = -1;
    char rest = 0;
    // The trailing %c catches anything run on after the number: a clean line converts 2 fields, a
    // mixed one may give 3.
    EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d%c", &thread, &number, &rest), 2) << line;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// Another program (the simulator) may trace into the same file: long records
// of both stay whole lines.
TEST_F(TraceTest, LongLinesOfTwoProcessesNeverRunTogether) {
  constexpr int kLines = 200;
  const std::string filler(20000, 'x');  // longer than any stdio buffer
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Each record starts and ends with its writer's letter, 20002 characters in all, so a mixed line
  // shows by its length or its ends.
  const char who = child == 0 ? 'c' : 'p';
  for (int i = 0; i < kLines; ++i) Trace("%c%s%c", who, filler.c_str(), who);
  // The child must not return into the test, where it would run the checks and the fixture's
  // clean-up a second time.
  if (child == 0) ::_exit(0);
  int status = 0;
  // The file is read only after both writers are done.
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  std::istringstream lines(Written());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.size(), filler.size() + 2) << "line " << count;
    EXPECT_EQ(line.front(), line.back()) << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, 2 * kLines);
}

TEST(TraceOffTest, NothingIsWrittenWithoutAFile) {
  ASSERT_TRUE(SetTraceFile(""));
  EXPECT_FALSE(TraceEnabled());
  Trace("dropped");  // must neither crash nor open anything
}

}  // namespace
}  // namespace lumo
