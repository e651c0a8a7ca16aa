/*
 * Splits the command line into options, one command and its arguments. Parse walks through argv
 * once: words before the command are tried as options, the first word that is none becomes the
 * command, and those that follow are kept unread for the command itself. Whether options.command
 * is still empty is what separates the two halves. ParsePort checks port numbers, and Usage
 * supplies the help text.
 */
#include "tools/cli_options.h"

#include <charconv>

namespace lumo {

namespace {

// The whole text must be a number from 1 to 9: "10", "2a" and "-1" fail, the last because an
// unsigned value takes no sign. port is written only on success, so an earlier value stays.
bool ParsePort(const std::string& text, unsigned& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 9) {
    return false;
  }
  port = value;
  return true;
}

}  // namespace

// On false, error says why, and options may already hold what was parsed up to there.
bool CliOptions::Parse(int argc, char** argv, CliOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Each option test asks for an empty command first, so in "-v dial 1 -v" the first -v is an
    // option and the second an argument of dial.
    if (options.command.empty() && (arg == "--port" || arg == "-p")) {
      if (i + 1 >= argc || !ParsePort(argv[i + 1], options.port)) {
        error = "--port needs a COM port number 1..9";
        return false;
      }
      // Skips the port number, which would otherwise be taken for the command.
      ++i;
    } else if (options.command.empty() && arg.rfind("--port=", 0) == 0) {
      if (!ParsePort(arg.substr(7), options.port)) {
        error = "--port needs a COM port number 1..9";
        return false;
      }
    } else if (options.command.empty() && arg == "--capi") {
      options.capi = true;
    } else if (options.command.empty() && arg.rfind("--capi=", 0) == 0) {
      options.capi = true;
      // "--capi=" with nothing after it acts like "--capi": WithLink sets no path when the library
      // name is empty.
      options.capiLibrary = arg.substr(7);
    } else if (options.command.empty() && (arg == "-v" || arg == "--verbose")) {
      options.verbose = true;
    } else if (options.command.empty() && (arg == "-h" || arg == "--help")) {
      // This fills the command, so words after -h become arguments, which help ignores.
      options.command = "help";
    } else if (options.command.empty()) {
      // A misspelt option before the command ends up here too, and CliCommands::Run then refuses
      // it as an unknown command.
      options.command = arg;
    } else {
      options.arguments.push_back(arg);
    }
  }
  if (options.command.empty()) {
    error = "no command given";
    return false;
  }
  return true;
}

// Limits and formats named in this text are enforced elsewhere, such as 1..9 in ParsePort and the
// dates in ChargesCommand::ParseDate; a change there needs one here.
std::string CliOptions::Usage() {
  return "usage: lumo-cli [--port N] [--capi[=LIBRARY]] [-v] COMMAND [ARGUMENTS]\n"
         "  --port N          COM port searched first (1..9, default 1)\n"
         "  --capi[=LIBRARY]  try the ISDN controller's CAPI first (library: LIBRARY,\n"
         "                    else $LUMO_CAPI_LIBRARY, else libcapi20.so.3)\n"
         "  -v                show progress and window messages\n"
         "commands:\n"
         "  identify          identification of the telephone system\n"
         "  selftest          result of its self-test\n"
         "  read-config       MSNs, external lines, call waiting suppression, group call,\n"
         "                    CLIP/CLIR, diversions\n"
         "  speed-dials       the speed dial numbers 50..89\n"
         "  counters          charge counters\n"
         "  dial EXT NUMBER   dial NUMBER on extension EXT (1..4)\n"
         "  hangup EXT        hang up extension EXT (1..4)\n"
         "  monitor [SECONDS] print every device message until Ctrl+C or end of input,\n"
         "                    or for the given time\n"
         "  ports             the COM port mapping\n"
         "  charges [--from DATE] [--to DATE] [--format csv|text]\n"
         "                    the stored calls with their names and the totals per\n"
         "                    extension (DATE: YYYY-MM-DD or YYYY-MM, both ends count;\n"
         "                    csv: RFC 4180, UTF-8, ISO 8601 dates)\n"
         "  backup FILE       read the whole configuration into a snapshot file (JSON)\n"
         "  restore FILE      send a snapshot file's configuration to the telephone system,\n"
         "                    after keeping the current one among the snapshots; asks first\n"
         "                    on a terminal and refuses without one, unless --yes is given\n"
         "    --report-wait MS  backup, restore: wait for the exchange's diversion reports\n"
         "                    until none came for MS milliseconds (default 3000)\n"
         "  update FILE [--yes]  load the firmware of the update file FILE into the\n"
         "                    telephone system (the configuration is kept among the\n"
         "                    snapshots first, the outcome appended to the update log);\n"
         "                    asks first on a terminal and refuses without one, unless --yes\n"
         "  export-addresses FILE  the address book (AddressFile of the settings) to FILE:\n"
         "                    FILE.vcf vCard 4.0, FILE.csv comma-separated values\n"
         "  import-addresses FILE  the addresses of FILE.vcf (vCard 2.1, 3.0, 4.0) or\n"
         "                    FILE.csv into the address book: how many were added,\n"
         "                    skipped as duplicates and refused\n";
}

}  // namespace lumo
