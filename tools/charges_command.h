#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tools/console_ui.h"

namespace lumo {

struct ChargeReport;

// lumo-cli charges [--from DATE] [--to DATE] [--format csv|text]: the calls
// stored in the program's charge file (the setting ChargeFile) with the
// names from its address book, in time order, then the totals per extension
// and over all of them. DATE is YYYY-MM-DD or YYYY-MM (the whole month);
// both ends count. The telephone system is not asked.
class ChargesCommand {
 public:
  // Exit codes as CliCommands gives them.
  enum : int { kOk = 0, kFailed = 1, kUsage = 2 };

  explicit ChargesCommand(ConsoleUi& ui) : ui_(ui) {}
  int Run(const std::vector<std::string>& arguments);

  // The first or the last second of the day or month DATE names, local time.
  static std::optional<std::time_t> ParseDate(const std::string& text, bool end);

 private:
  void PrintText(const ChargeReport& report);

  ConsoleUi& ui_;
};

}  // namespace lumo
