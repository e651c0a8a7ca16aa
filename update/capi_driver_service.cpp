/*
 * Starts or stops the systemd unit named in the registry by running systemctl and watching the
 * result. CapiServiceUnit reads and checks the name, and RunsAsService tells whether a usable one
 * exists. SwitchService asks for the state, queues a job if needed and polls until the wanted
 * state is seen or the polls run out. Its systemctl calls go through RunSystemctl, which limits
 * their time and hands back the output and the way they ended.
 */
#include "update/capi_driver_service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/registry_value.h"
#include "platform/trace.h"
#include "settings/settings.h"

extern char** environ;

namespace lumo {

namespace {

constexpr std::size_t kMaxUnitLength = 255;
constexpr Clock::Duration kChildPoll{20};

// How one run of systemctl ended.
struct Run {
  enum class End { kExited, kNotStarted, kTimedOut } end = End::kNotStarted;
  int status = -1;  // exit status when kExited
  std::string output;
};

// Reads until the pipe is empty or closed, which needs a non-blocking descriptor. Reading goes on
// past the limit so that the pipe keeps being emptied. The limit is tested before a whole chunk is
// added, so the text can reach 4095 + 256 = 4351 bytes.
void ReadAvailable(int fd, std::string& out) {
  char chunk[256];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      // A status is one short word; more is never needed.
      if (out.size() < 4096) out.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

// Runs "systemctl ARGS..." found on PATH, without a shell, its input from
// /dev/null and its errors discarded; waits through the program clock.
Run RunSystemctl(const std::vector<std::string>& args) {
  Run run;
  int pipeFds[2];
  // Close-on-exec keeps both ends out of the child, except for the copy that becomes its standard
  // output; non-blocking lets the loop below check the time between reads.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return run;
  std::vector<std::string> words{"systemctl"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay unchanged until the spawn call
  // returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a hanging one can be ended with what it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "systemctl", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    Trace("systemctl could not be started (error %d).\n", spawned);
    return run;
  }

  const Clock::TimePoint deadline = GetClock().Now() + kSystemctlTimeout;
  for (;;) {
    ReadAvailable(pipeFds[0], run.output);
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // What the child wrote between the last read and its exit is still in the pipe.
      ReadAvailable(pipeFds[0], run.output);
      run.end = Run::End::kExited;
      // A death by signal is reported as shells do it: SIGKILL, 9, gives 137.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (done < 0 && errno != EINTR) {
      run.end = Run::End::kNotStarted;
      break;
    }
    // The negative pid ends the whole process group, and the wait after it collects the child so
    // that no zombie remains.
    if (GetClock().Now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.end = Run::End::kTimedOut;
      Trace("systemctl did not answer in time and was ended.\n");
      break;
    }
    GetClock().SleepFor(kChildPoll);
  }
  ::close(pipeFds[0]);
  return run;
}

enum class UnitState { kRunning, kStopped, kChanging, kUnreadable, kTimedOut };

UnitState QueryState(const std::string& unit) {
  // The exit status is not looked at, because is-active also exits non-zero for a stopped unit;
  // the printed word decides. "--" keeps the unit from being read as an option.
  Run run = RunSystemctl({"is-active", "--", unit});
  if (run.end == Run::End::kTimedOut) return UnitState::kTimedOut;
  if (run.end != Run::End::kExited) return UnitState::kUnreadable;
  std::string word = run.output.substr(0, run.output.find_first_of("\r\n"));
  if (word == "active") return UnitState::kRunning;
  if (word == "inactive" || word == "failed") return UnitState::kStopped;
  if (word == "activating" || word == "deactivating" || word == "reloading")
    return UnitState::kChanging;
  return UnitState::kUnreadable;
}

bool IsUnitCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '-' || c == '_' || c == '.' || c == '\\' || c == '@';
}

}  // namespace

bool IsValidServiceUnit(std::string_view unit) {
  if (unit.empty() || unit.size() > kMaxUnitLength) return false;
  // A leading '-' would look like an option to a command line tool.
  if (unit.front() == '-' || unit.front() == '.') return false;
  for (char c : unit) {
    if (!IsUnitCharacter(c)) return false;
  }
  // A name with a dot needs a type after it.
  const std::size_t dot = unit.rfind('.');
  // "capi" and "capi.service" pass, "capi." does not.
  return dot == std::string_view::npos || dot + 1 < unit.size();
}

std::string CapiServiceUnit(const RegistryStore& registry) {
  const RegistryKey* key = registry.FindKey(CSettings::SectionKeyPath(SettingsSection::kVersion));
  if (!key) return {};
  const RegistryValue* value = key->Find(kCapiServiceUnitValue);
  if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return {};
  std::string unit = value->TextUtf8();
  if (!IsValidServiceUnit(unit)) {
    Trace("CapiServiceUnit \"%s\" is no valid unit name and is not used.\n", unit.c_str());
    return {};
  }
  // "capi" becomes "capi.service"; a name with a dot keeps the type it has.
  if (unit.find('.') == std::string::npos) unit += ".service";
  return unit;
}

bool RunsAsService(const RegistryStore& registry) {
  return !CapiServiceUnit(registry).empty();
}

bool RunsAsService() {
  // The registry file is loaded anew on each call, so a changed setting is seen without a restart.
  RegistryFile file(RegistryFile::DefaultPath());
  file.Load();
  return RunsAsService(file.Store());
}

int SwitchService(const std::string& unit, bool start) {
  // Checked here as well, since the caller may have the name from elsewhere than CapiServiceUnit.
  if (!IsValidServiceUnit(unit)) return kServiceFailed;
  const UnitState wanted = start ? UnitState::kRunning : UnitState::kStopped;
  UnitState state = QueryState(unit);
  if (state == UnitState::kTimedOut) return kServiceTimedOut;
  if (state == UnitState::kUnreadable) return kServiceFailed;
  // A unit already in the wanted state gets no job. One that is still changing does, and is then
  // polled like the others.
  if (state == wanted) return kServiceDone;
  // --no-block: systemctl returns once the job is queued; the polls below
  // bound how long the unit may take.
  Run run = RunSystemctl({start ? "start" : "stop", "--no-block", "--", unit});
  if (run.end == Run::End::kTimedOut) return kServiceTimedOut;
  if (run.end != Run::End::kExited || run.status != 0) return kServiceFailed;
  for (int query = 1; query <= kServicePolls; ++query) {
    GetClock().SleepFor(kServicePollPause);
    // The opposite state or a change under way just leads to the next query; only a timeout or an
    // unreadable answer ends the polling early as a failure.
    state = QueryState(unit);
    if (state == UnitState::kTimedOut) return kServiceTimedOut;
    if (state == UnitState::kUnreadable) return kServiceFailed;
    // Reached only at the last query counts as too late, as the polls were meant.
    if (state == wanted && query < kServicePolls) return kServiceDone;
  }
  return kServiceTimedOut;
}

}  // namespace lumo
