// app_startup_benchmark: time from process start to a usable main window against
// the simulated telephone system, and resident memory at idle. Not a test:
// it starts the real program (lumo-config --demo --bench) several times in a
// scratch folder, reads its "READY slept=<ms>" line, waits, reads VmRSS.
//
// app_startup_benchmark [PROGRAM] [RUNS] [CHARGE_CALLS]: with CHARGE_CALLS, the
// runs are made twice in the same scratch folder, first with an empty charge
// table and then with a charge table of that many calls, and both medians
// are printed side by side.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "records/charge_table.h"
#include "tests/support/temp_folder.h"

// Starts the program as a child process once per run, with its output on a pipe and its data
// folders in a scratch folder, and stops the clock when its ready line arrives. After an idle wait
// it reads the child's resident memory, ends it and reaps it. A series of runs is reduced to
// medians. When a call count is given, the charge table is filled after the first series, and a
// second series in the same folder is set against it.
extern char** environ;

namespace {

struct Run {
  double totalMs = 0;
  // As the program itself reports it, not measured here.
  double sleptMs = 0;
  long rssKb = 0;
};

// Gives kilobytes, as the kernel writes them, and 0 when the process has no status file or no such
// line.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The 6 is the length of "VmRSS:"; atol skips the blanks after it and stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Returns false when the pipe, the start or the ready line fails; run's figures are filled in only
// as far as the run got.
bool RunOnce(const std::string& program, const std::string& scratch, int idleMs, Run& run) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.push_back("XDG_DATA_HOME=" + scratch + "/data");
  environment.push_back("XDG_CONFIG_HOME=" + scratch + "/config");
  environment.push_back("XDG_RUNTIME_DIR=" + scratch);
  if (!std::getenv("QT_QPA_PLATFORM")) environment.push_back("QT_QPA_PLATFORM=offscreen");
  // Pointers are taken only once the list is complete: a later push_back could move the strings
  // and leave them dangling.
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string demo = "--demo", bench = "--bench";
  char* argv[] = {const_cast<char*>(program.c_str()), demo.data(), bench.data(), nullptr};

  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its own write end. Otherwise fgets would never see the end of the output
  // if the child exits without its ready line, and would wait for ever.
  close(pipeFds[1]);
  // posix_spawn returns its error number directly; on failure there is no child to signal or wait
  // for.
  if (rc != 0) {
    close(pipeFds[0]);
    return false;
  }
  FILE* output = fdopen(pipeFds[0], "r");
  char line[256];
  bool ready = false;
  while (fgets(line, sizeof line, output)) {
    long long slept = 0;
    if (std::sscanf(line, "READY slept=%lld", &slept) == 1) {
      auto now = std::chrono::steady_clock::now();
      run.totalMs = std::chrono::duration<double, std::milli>(now - start).count();
      run.sleptMs = static_cast<double>(slept);
      ready = true;
      break;
    }
  }
  if (ready) {
    // The clock has already stopped, so this wait counts in no time; it lets the start-up work
    // settle before memory is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    run.rssKb = ResidentKb(pid);
  }
  // Also done when no ready line came. waitpid keeps the runs from overlapping in the shared
  // scratch folder, and the pipe is closed only afterwards, so that the child can still write
  // while it shuts down.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(output);
  return ready;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // With an even count this is the upper of the two middle values: of four, the third. No values
  // give 0.
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Medians {
  double total = 0;
  double withoutFixedStart = 0;
  double withoutAllPauses = 0;
  double rssMb = 0;
};

bool RunSeveral(const std::string& program, const std::string& scratch, int runs,
                Medians& medians) {
  std::vector<double> total, withoutFixedStart, withoutAllPauses, rss;
  for (int i = 0; i < runs; ++i) {
    Run run;
    // This 2000 is the idle time before the memory reading, not the start-up wait taken off below.
    // One failed run gives up the series and leaves medians untouched.
    if (!RunOnce(program, scratch, 2000, run)) {
      std::fprintf(stderr, "run %d: the program did not report a usable window\n", i + 1);
      return false;
    }
    total.push_back(run.totalMs);
    withoutFixedStart.push_back(run.totalMs - 2000.0);
    // For example, 3500 ms in all with 2600 ms slept leaves 900 ms of work, while the line above
    // gives 1500 ms.
    withoutAllPauses.push_back(run.totalMs - run.sleptMs);
    rss.push_back(run.rssKb / 1024.0);
    std::printf("run %d: %.0f ms to a usable window (fixed pauses %.0f ms), %.1f MB resident\n",
                i + 1, run.totalMs, run.sleptMs, run.rssKb / 1024.0);
  }
  // The order must match the fields of Medians. Each median is taken by itself, so the four may
  // come from different runs.
  medians = {Median(total), Median(withoutFixedStart), Median(withoutAllPauses), Median(rss)};
  std::printf(
      "median: %.0f ms in all, %.0f ms without the 2000 ms wait after opening the link, "
      "%.0f ms without every fixed pause; %.1f MB resident at idle\n",
      medians.total, medians.withoutFixedStart, medians.withoutAllPauses, medians.rssMb);
  return true;
}

// The demo's charge table (the setting's default C:\LumoCharge.dbf on the
// demo's drive c:) with calls a few minutes apart.
bool SeedChargeTable(const std::string& scratch, long calls) {
  const std::string drive = scratch + "/data/lumo-config/demo/c";
  std::filesystem::create_directories(drive);
  lumo::ChargeTable table;
  if (!table.Open(drive + "/LumoCharge.dbf")) return false;
  lumo::ChargeRecord call;
  call.startTime = 1420070400;  // 2015-01-01
  for (long i = 0; i < calls; ++i) {
    // Steps run from 1 to 29 minutes and then repeat, so start times strictly increase: i = 28
    // adds 29 minutes, i = 29 adds 1.
    call.startTime += 60 * (1 + i % 29);
    call.extension = static_cast<int>(i % 4);
    call.units = static_cast<unsigned>(i % 97);
    call.duration = static_cast<unsigned>(i % 3600);
    // 5000 distinct numbers, 0301000000 to 0301004999, used in turn.
    call.number = "030" + std::to_string(1000000 + i % 5000);
    if (!table.Append(call)) return false;
  }
  return table.Close();
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : LUMO_CONFIG_EXE;
  // Text that is no number reads as 0 and is raised to one run; a call count below zero becomes 0,
  // which leaves out the second series.
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  long calls = argc > 3 ? std::max(0L, std::atol(argv[3])) : 0;
  const lumo::test::TempFolder folder;  // mode 0700, as XDG_RUNTIME_DIR must be
  const std::string& scratch = folder.Path();
  Medians empty;
  Medians full;
  // The empty series has to come first, because seeding writes into the same scratch folder.
  bool ok = RunSeveral(program, scratch, runs, empty);
  if (ok && calls > 0) {
    std::printf("with a charge table of %ld calls:\n", calls);
    ok = SeedChargeTable(scratch, calls) && RunSeveral(program, scratch, runs, full);
    if (ok) {
      std::printf(
          "%ld calls against an empty charge table: %.0f ms against %.0f ms without every fixed "
          "pause (%+.0f ms), %.1f MB against %.1f MB resident at idle (%+.1f MB)\n",
          calls, full.withoutAllPauses, empty.withoutAllPauses,
          full.withoutAllPauses - empty.withoutAllPauses, full.rssMb, empty.rssMb,
          full.rssMb - empty.rssMb);
    }
  }
  return ok ? 0 : 1;
}
