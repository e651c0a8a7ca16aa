// lumo-cli: the telephone system from the command line, for scripting and
// support. Messages are printed in the program's own words on standard error;
// a failure gives a non-zero exit code.
#include <clocale>

#include "tools/cli_commands.h"
#include "tools/cli_options.h"
#include "tools/console_ui.h"

int main(int argc, char** argv) {
  // Money is written in the user's format (charges); numbers stay as they are.
  std::setlocale(LC_MONETARY, "");
  lumo::CliOptions options;
  std::string error;
  if (!lumo::CliOptions::Parse(argc, argv, options, error)) {
    lumo::ConsoleUi ui(false);
    ui.PrintError("lumo-cli: " + error);
    ui.PrintError(lumo::CliOptions::Usage());
    return lumo::CliCommands::kUsage;
  }
  lumo::ConsoleUi ui(options.verbose);
  lumo::CliCommands commands(options, ui);
  return commands.Run();
}
