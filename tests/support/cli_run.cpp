/*
 * Runs a command line through popen and gathers its output and exit code.
 */
#include "tests/support/cli_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace lumo::test {

CliRun RunCommand(const std::string& commandLine) {
  const std::string command = commandLine + " 2>&1 </dev/null";
  CliRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  int status = pclose(pipe);
  // A command ended by a signal has no exit code and gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace lumo::test
