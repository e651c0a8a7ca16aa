/*
 * Runs real shell scripts through CallHooks and checks what they leave behind, then checks that
 * UiThreadNaming fetches a name on another thread without waiting past its limit. The fixture
 * writes a script named after an event, Start creates the hooks over that folder, and the test
 * posts events which a queue hands to the scripts one after another. Since posting returns before
 * a script has run, a test has to call WaitIdle or poll a file before it looks at results. The
 * scripts report only through files beside themselves, and times are logical, on a clock ten times
 * as fast as the real one.
 */
#include "app/call_hooks/call_hooks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/call_hooks/ui_thread_naming.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Logical milliseconds: on the fixture's clock this is 6 real seconds. It has to stay well above
// the 10 s a hanging hook may take, because some tests wait for one to be ended.
constexpr Clock::Duration kLongWait{60000};

using test::ReadFile;

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "NAME=value" lines as the hook wrote them.
std::map<std::string, std::string> Variables(const fs::path& path) {
  // Splits at the first equals sign, so a value may contain more of them. Lines without one are
  // skipped, and a name that occurs twice keeps its last value.
  std::map<std::string, std::string> variables;
  for (const std::string& line : Lines(path)) {
    auto equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return variables;
}

// A process that has ended (or is a zombie nobody reaped yet).
bool ProcessGone(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain some, so the last one is
  // searched. The state letter follows one blank later: in "42 (sh) Z 1" the parenthesis is at 6
  // and the Z at 8.
  auto close = stat.rfind(')');
  return stat.empty() ||
         (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
}

bool WaitUntil(const std::function<bool()>& condition, Clock::Duration logical = kLongWait) {
  return test::WaitUntil(condition, logical, Clock::Duration(20));
}

// Keeps the numbers in order of arrival. The mutex guards them, so a test can read them whatever
// thread delivers the record.
class ChargeTableStandIn : public ChargeRecordSink {
 public:
  void OnChargeRecord(const ReportedCharge& charge) override {
    std::lock_guard lock(mutex);
    numbers.push_back(charge.number);
  }
  std::mutex mutex;
  std::vector<std::string> numbers;
};

// Real hook scripts in a private folder, run on a clock ten times as fast.
class CallHooksTest : public ::testing::Test {
 public:
  CallHooksTest() : clock_(10), scope_(clock_) {
    fs::create_directories(folder_);
    // Set explicitly instead of left to the umask: a hook folder that others can write to gets its
    // hooks refused, which would fail the tests that expect them to run.
    fs::permissions(root_, fs::perms::owner_all);
    fs::permissions(folder_, fs::perms::owner_all);
  }
  ~CallHooksTest() override {
    // The hooks go first, while the trace, the clock and the charge table they point to still
    // exist.
    hooks_.reset();
    SetTraceFile("");
  }

  // A shell script hook; "$0" is its own path, so it writes beside itself.
  fs::path WriteHook(const std::string& event, const std::string& body, mode_t mode = 0755) {
    fs::path path = folder_ / event;
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run; Linux refuses to execute a file somebody has open
    // for writing. The chmod after it sets the exact mode whatever the umask, which the 0757 and
    // 0775 cases rely on.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), mode);
    return path;
  }

  // The returned reference is good until hooks_ is reset or Start is called again. One number has
  // a name, and a unit costs 0.12, so 10 units give the amount "1.20".
  CallHooks& Start(HookQueue::Limits limits = {}) {
    CallHooks::Options options;
    options.folder = folder_.string();
    options.naming = [](const std::string& number) -> std::optional<std::string> {
      if (number == "0301234567") return "Ana García";
      return std::nullopt;
    };
    options.amountOf = [](unsigned units) { return std::optional<double>(units * 0.12); };
    options.chargeTable = &table_;
    options.limits = limits;
    hooks_ = std::make_unique<CallHooks>(std::move(options));
    return *hooks_;
  }

  std::string TraceText() { return ReadFile(root_ / "trace.txt"); }
  void TraceToFile() {
    // An old trace would otherwise be searched together with the new one when a test traces
    // several times.
    fs::remove(root_ / "trace.txt");
    ASSERT_TRUE(SetTraceFile((root_ / "trace.txt").string()));
  }

  // The order of these members matters: scope_ refers to clock_, root_ comes from temp_ and
  // folder_ from root_. hooks_ stands last, so it is destroyed before everything it uses.
  ScaledClock clock_;
  ScopedClock scope_;
  test::TempFolder temp_;
  fs::path root_{temp_.Path()};
  fs::path folder_{root_ / "hooks"};
  ChargeTableStandIn table_;
  std::unique_ptr<CallHooks> hooks_;
};

// The redirection truncates the file, so it holds the variables of the latest run of that event.
constexpr const char* kWriteEnvironment = "env | grep '^LUMO_' > \"$0.env\"";

TEST_F(CallHooksTest, EachEventRunsItsHookWithItsFactsInTheEnvironment) {
  for (const char* event : {"ring", "call-waiting", "answered", "call-ended", "charge-record"}) {
    WriteHook(event, kWriteEnvironment);
  }
  // Variables of the hooks' names that the program inherited never reach a hook.
  setenv("LUMO_NAME", "stale", 1);
  setenv("LUMO_UNITS", "stale", 1);
  setenv("LUMO_KEEP", "inherited", 1);
  CallHooks& hooks = Start();
  // Unset before any event is posted. Every hook is still expected to see LUMO_KEEP, so the
  // environment has to be taken when the hooks are created.
  unsetenv("LUMO_NAME");
  unsetenv("LUMO_UNITS");
  unsetenv("LUMO_KEEP");

  // Extensions count from 0 here and from 1 in LUMO_EXTENSION: 1 becomes "2", 3 becomes "4".
  hooks.OnIncomingCall(1, "0301234567");
  hooks.OnCallWaiting(3, std::string("0309876"));
  hooks.OnCallWaiting(3, std::nullopt);  // over: no hook
  // Neither this call nor the next one gives a number, yet both hooks expect the number and name
  // of the ring: they are remembered per extension.
  hooks.OnPartnerAnswered(1, "");
  hooks.OnCallEnded(1);
  ReportedCharge charge;
  charge.extension = 0;
  charge.number = "0301;touch pwned\n$(id)";  // from outside: no shell ever sees it
  charge.units = 10;
  charge.duration = 95;
  charge.localTime.tm_year = 99;  // 5 March 1999, 09:07
  charge.localTime.tm_mon = 2;
  charge.localTime.tm_mday = 5;
  charge.localTime.tm_hour = 9;
  charge.localTime.tm_min = 7;
  hooks.OnChargeRecord(charge);
  ASSERT_TRUE(hooks.WaitIdle(kLongWait));

  using Vars = std::map<std::string, std::string>;
  // The newline in the charge number is expected as a blank, which keeps the value on one line of
  // the environment listing.
  struct Case {
    const char* event;
    Vars expected;  // LUMO_DATE and LUMO_TIME are checked apart
  } cases[] = {
      {"ring", Vars{{"LUMO_EVENT", "ring"},
                    {"LUMO_EXTENSION", "2"},
                    {"LUMO_NUMBER", "0301234567"},
                    {"LUMO_NAME", "Ana García"}}},
      {"call-waiting",
       Vars{{"LUMO_EVENT", "call-waiting"}, {"LUMO_EXTENSION", "4"}, {"LUMO_NUMBER", "0309876"}}},
      {"answered", Vars{{"LUMO_EVENT", "answered"},
                        {"LUMO_EXTENSION", "2"},
                        {"LUMO_NUMBER", "0301234567"},
                        {"LUMO_NAME", "Ana García"}}},
      {"call-ended", Vars{{"LUMO_EVENT", "call-ended"},
                          {"LUMO_EXTENSION", "2"},
                          {"LUMO_NUMBER", "0301234567"},
                          {"LUMO_NAME", "Ana García"}}},
      {"charge-record", Vars{{"LUMO_EVENT", "charge-record"},
                             {"LUMO_EXTENSION", "1"},
                             {"LUMO_NUMBER", "0301;touch pwned $(id)"},
                             {"LUMO_UNITS", "10"},
                             {"LUMO_DURATION", "95"},
                             {"LUMO_AMOUNT", "1.20"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Vars got = Variables(folder_ / (std::string(c.event) + ".env"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got["LUMO_KEEP"], "inherited");
    // Only the lengths can be checked for events stamped with the current time: "1999-03-05" has
    // 10 characters, "09:07:00" has 8.
    EXPECT_EQ(got["LUMO_DATE"].size(), 10u);
    EXPECT_EQ(got["LUMO_TIME"].size(), 8u);
    Vars hookVariables;  // the program's own LUMO_ variables (LUMO_TRACE ...) pass as well
    // Comparing whole maps also catches a variable that should be absent, such as the stale
    // LUMO_NAME in the call-waiting hook. The count comes first because indexing would insert an
    // empty entry.
    for (const char* name : {"LUMO_EVENT", "LUMO_EXTENSION", "LUMO_NUMBER", "LUMO_NAME",
                             "LUMO_UNITS", "LUMO_DURATION", "LUMO_AMOUNT"}) {
      if (got.count(name)) hookVariables[name] = got[name];
    }
    EXPECT_EQ(hookVariables, c.expected);
  }
  Vars charged = Variables(folder_ / "charge-record.env");
  // A charge record carries its own time, and the hook gets that one; tm_year counts from 1900 and
  // tm_mon from 0.
  EXPECT_EQ(charged["LUMO_DATE"], "1999-03-05");
  EXPECT_EQ(charged["LUMO_TIME"], "09:07:00");
  // Had a shell split the number at its semicolon, touch would have left this file in the working
  // directory or beside the hooks.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));
  // The record reached the table, and it did first.
  std::lock_guard lock(table_.mutex);
  // The table gets the number as reported, newline included; only the hook's variable is altered.
  EXPECT_EQ(table_.numbers, std::vector<std::string>{charge.number});
}

// The hook of the first ring hangs and ignores SIGTERM, and so does the
// child it started: both are ended, and the next ring runs after them.
TEST_F(CallHooksTest, AHookPastItsLimitIsEndedWithItsChildrenAndTheNextEventRuns) {
  // A signal the shell ignores stays ignored in the programs it starts, so sleep survives SIGTERM
  // too and only SIGKILL ends it. "end hang" would be a fourth log line if the script ever got
  // past its wait.
  WriteHook("ring",
            "echo \"start $LUMO_NUMBER\" >> \"$0.log\"\n"
            "if [ \"$LUMO_NUMBER\" = hang ]; then\n"
            "  trap '' TERM\n"
            "  sleep 600 & echo $! > \"$0.child\"\n"
            "  wait\n"
            "fi\n"
            "echo \"end $LUMO_NUMBER\" >> \"$0.log\"");
  HookQueue::Limits limits;  // 10 s, then 1 s before SIGKILL
  CallHooks& hooks = Start(limits);
  // Taken before posting, so the span measured below includes the whole time limit of the first
  // hook.
  Clock::TimePoint posted = GetClock().Now();
  hooks.OnIncomingCall(0, "hang");
  hooks.OnIncomingCall(0, "next");
  ASSERT_TRUE(WaitUntil([&] { return Lines(folder_ / "ring.log").size() == 3; }));
  EXPECT_GE(GetClock().Now() - posted, limits.timeLimit);
  EXPECT_EQ(Lines(folder_ / "ring.log"),
            (std::vector<std::string>{"start hang", "start next", "end next"}));
  pid_t child = std::stoi(ReadFile(folder_ / "ring.child"));
  // The child belongs to the script and not to this process, so waitpid cannot report it; its
  // entry in /proc is polled for up to half a real second.
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, Clock::Duration(5000)));
}

TEST_F(CallHooksTest, MissingNonExecutableAndUnsafeHooksDoNotRun) {
  struct Case {
    const char* what;
    // Gets the fixture by reference, which needs its members to be public: the test's derived
    // class could not reach protected ones through a reference to the base.
    std::function<void(CallHooksTest&)> arrange;
    const char* traced;
  } cases[] = {
      {"missing", [](CallHooksTest&) {}, "skipped: not there."},
      {"not executable", [](CallHooksTest& t) { t.WriteHook("ring", "touch \"$0.ran\"", 0644); },
       "skipped: not executable."},
      {"world-writable", [](CallHooksTest& t) { t.WriteHook("ring", "touch \"$0.ran\"", 0757); },
       "refused: writable by others."},
      {"group-writable", [](CallHooksTest& t) { t.WriteHook("ring", "touch \"$0.ran\"", 0775); },
       "refused: writable by others."},
      {"a folder", [](CallHooksTest& t) { fs::create_directory(t.folder_ / "ring"); },
       "refused: not a regular file."},
      {"in a folder others can write to",
       [](CallHooksTest& t) {
         t.WriteHook("ring", "touch \"$0.ran\"");
         ::chmod(t.folder_.c_str(), 0777);
       },
       "is writable by others."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the case before left, including a folder named ring or open permissions on the
    // hook folder.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    c.arrange(*this);
    WriteHook("answered", "touch \"$0.ran\"");  // a good hook beside it
    TraceToFile();
    CallHooks& hooks = Start();
    // Two rounds on the same object, so a repeated message would show up in the trace.
    for (int i = 0; i < 2; ++i) {
      hooks.OnIncomingCall(0, "0301");
      hooks.OnPartnerAnswered(0, "0301");
    }
    ASSERT_TRUE(hooks.WaitIdle(kLongWait));
    // Ended before the trace is read, so that nothing more is added to it.
    hooks_.reset();
    SetTraceFile("");
    EXPECT_FALSE(fs::exists(folder_ / "ring.ran"));
    std::string trace = TraceText();
    std::string hookLine = "Hook ring (" + (folder_ / "ring").string() + ") ";
    auto first = trace.find(hookLine);
    ASSERT_NE(first, std::string::npos) << trace;
    EXPECT_NE(trace.find(c.traced, first), std::string::npos) << trace;
    EXPECT_EQ(trace.find(hookLine, first + 1), std::string::npos) << "traced once only";
    // The folder check refuses the good hook too; elsewhere it ran.
    EXPECT_EQ(fs::exists(folder_ / "answered.ran"),
              c.traced != std::string("is writable by others."));
  }
}

TEST_F(CallHooksTest, ABurstOfEventsIsDeliveredInOrder) {
  WriteHook("ring", "echo \"$LUMO_NUMBER\" >> \"$0.log\"");
  CallHooks& hooks = Start();
  std::vector<std::string> numbers;
  // The events rotate over four extensions but must keep one common order. A dropped event or two
  // hooks running at once would show as a gap or a swap in the log.
  for (int i = 1; i <= 60; ++i) {
    numbers.push_back(std::to_string(i));
    hooks.OnIncomingCall(i % 4, numbers.back());
  }
  ASSERT_TRUE(hooks.WaitIdle(kLongWait));
  EXPECT_EQ(Lines(folder_ / "ring.log"), numbers);
}

// Posting never waits: behind a hanging hook, a full queue drops new events.
TEST_F(CallHooksTest, AFullQueueDropsNewEventsInsteadOfWaiting) {
  // With exec, sleep takes the place of the shell and the signal reaches it directly. The final
  // exit hides the status 1 that the failed comparison leaves for the other numbers.
  WriteHook("ring",
            "echo \"$LUMO_NUMBER\" >> \"$0.log\"\n"
            "[ \"$LUMO_NUMBER\" = hang ] && exec sleep 600\n"
            "exit 0");
  HookQueue::Limits limits;
  limits.capacity = 2;
  CallHooks& hooks = Start(limits);
  hooks.OnIncomingCall(0, "hang");
  // The first event must have left the queue before the others come. Still waiting, it would take
  // one of the two places and "b" would be dropped as well.
  ASSERT_TRUE(WaitUntil([&] { return Lines(folder_ / "ring.log").size() == 1; }));
  for (const char* number : {"a", "b", "dropped"}) hooks.OnIncomingCall(0, number);
  ASSERT_TRUE(hooks.WaitIdle(kLongWait));
  EXPECT_EQ(Lines(folder_ / "ring.log"), (std::vector<std::string>{"hang", "a", "b"}));
}

TEST_F(CallHooksTest, StopReturnsWithinTheTimeLimitAndEndsTheRunningHook) {
  WriteHook("ring",
            "trap '' TERM\n"
            "echo $$ > \"$0.pid\"\n"
            "sleep 600");
  HookQueue::Limits limits;
  // The script ignores SIGTERM, so Stop has to sit out this grace and still return within the 10 s
  // limit.
  limits.killGrace = Clock::Duration(2000);
  CallHooks& hooks = Start(limits);
  for (const char* number : {"1", "2", "3"}) hooks.OnIncomingCall(0, number);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "ring.pid"); }));
  GetClock().SleepFor(Clock::Duration(3000));  // part of its time limit is used up
  pid_t hook = std::stoi(ReadFile(folder_ / "ring.pid"));

  Clock::TimePoint stopped = GetClock().Now();
  hooks.Stop();
  EXPECT_LE(GetClock().Now() - stopped, limits.timeLimit);
  // Checked once without polling: the hook has to be gone by the time Stop returns.
  EXPECT_TRUE(ProcessGone(hook));
  // Removed so that any hook run from now on, for "2", "3" or "after", would betray itself by
  // creating it again.
  fs::remove(folder_ / "ring.pid");
  hooks.OnIncomingCall(0, "after");
  EXPECT_TRUE(hooks.WaitIdle(Clock::Duration(1000)));
  EXPECT_FALSE(fs::exists(folder_ / "ring.pid"));  // the waiting events did not run either
}

// A stand-in for the user interface thread: runs what is posted to it.
class TaskThread {
 public:
  // thread_ is declared last, so the mutex, the queue and the flag exist before Run touches them.
  TaskThread() : thread_([this] { Run(); }) {}
  ~TaskThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
  }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
      // Reached with an empty queue only on quitting, so tasks posted before the destructor still
      // run.
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // Released while the task runs, so that others, or the task itself, can post without a
      // deadlock.
      lock.unlock();
      task();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::thread thread_;
};

TEST(UiThreadNamingTest, NamesOnTheUserInterfaceThreadAndNeverWaitsLongerThanItsLimit) {
  ScaledClock clock(10);
  ScopedClock scope(clock);
  TaskThread ui;
  // Atomic because the user interface thread writes it and the test thread reads it.
  std::atomic<bool> onUiThread{false};
  UiThreadNaming naming([&](std::function<void()> task) { ui.Post(std::move(task)); },
                        [&](const std::string& number) -> std::optional<std::string> {
                          onUiThread = std::this_thread::get_id() == ui.Id();
                          return "name of " + number;
                        });
  EXPECT_EQ(naming.Naming()("0301"), std::optional<std::string>("name of 0301"));
  EXPECT_TRUE(onUiThread);

  // A user interface thread that is busy: no name after the limit.
  std::vector<std::function<void()>> held;
  // Tasks put into held are not run until the end of the test, which plays a thread that does not
  // get round to them.
  std::mutex heldMutex;
  UiThreadNaming busy(
      [&](std::function<void()> task) {
        std::lock_guard lock(heldMutex);
        held.push_back(std::move(task));
      },
      [](const std::string&) -> std::optional<std::string> { return "late"; },
      Clock::Duration(2000));
  Clock::TimePoint asked = clock.Now();
  EXPECT_EQ(busy.Naming()("0301"), std::nullopt);
  EXPECT_GE(clock.Now() - asked, Clock::Duration(2000));

  // Disable (the program ends) lets a waiting worker go at once, and what
  // the thread runs afterwards names nothing.
  UiThreadNaming ending(
      [&](std::function<void()> task) {
        std::lock_guard lock(heldMutex);
        held.push_back(std::move(task));
      },
      [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE() << "named after Disable";
        return std::nullopt;
      },
      Clock::Duration(3600 * 1000));
  // Starts with a value, so that an empty result proves the call returned one.
  std::optional<std::string> result = "unset";
  std::thread worker([&] { result = ending.Naming()("0301"); });
  // One task is left from the busy case, so the second one shows that the worker has posted and
  // Disable meets a request under way.
  WaitUntil([&] {
    std::lock_guard lock(heldMutex);
    return held.size() == 2;
  });
  ending.Disable();
  worker.join();
  EXPECT_EQ(result, std::nullopt);
  // The first task belongs to a call that gave up long ago, the second to the disabled one; both
  // must be harmless to run late.
  for (auto& task : held) task();
  EXPECT_EQ(ending.Naming()("0301"), std::nullopt);
}

}  // namespace
}  // namespace lumo
