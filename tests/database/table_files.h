#pragma once

// Helpers of the table tests: the shared temporary folders and whole-file
// reads and writes, and running Debian's python3 with python3-dbfread.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::test {

// Debian's own interpreter: the first python3 on PATH may not see python3-* modules.
inline bool HaveDbfread() {
  return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

// Runs a python script and returns its standard output; exitCode gets the status.
inline std::string RunPython(const std::string& script, int* exitCode) {
  TempFolder folder;
  const std::string file = folder / "script.py";
  WriteFile(file, script);
  std::string command = "/usr/bin/python3 " + file;
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *exitCode = ::pclose(pipe);
  } else {
    *exitCode = -1;
  }
  return out;
}

}  // namespace lumo::test
