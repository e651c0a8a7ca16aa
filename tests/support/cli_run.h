#pragma once

#include <string>

namespace lumo::test {

// What a command run through the shell left behind.
struct CliRun {
  int exitCode = -1;   // -1 when it could not start or did not exit
  std::string output;  // standard output and standard error
};

// Runs commandLine through the shell without a terminal (standard input from
// /dev/null), standard error merged into the output, and waits for its end.
CliRun RunCommand(const std::string& commandLine);

}  // namespace lumo::test
