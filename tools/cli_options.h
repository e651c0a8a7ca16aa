#pragma once

#include <string>
#include <vector>

namespace lumo {

// The command line of lumo-cli: [--port N] [--capi[=LIBRARY]] [-v] COMMAND [ARGUMENTS].
struct CliOptions {
  unsigned port = 1;  // the configured COM port, searched first
  bool verbose = false;
  // Try the CAPI transparent link first, as the program does; the library is
  // capiLibrary, else LUMO_CAPI_LIBRARY, else the system's libcapi20.
  bool capi = false;
  std::string capiLibrary;
  std::string command;
  std::vector<std::string> arguments;

  // False with error set when the command line is not usable.
  static bool Parse(int argc, char** argv, CliOptions& options, std::string& error);
  static std::string Usage();
};

}  // namespace lumo
