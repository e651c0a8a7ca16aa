/*
 * Turns the command line into the service flag, stripping one leading '-' or '/' from each
 * parameter before it is compared.
 */
#include "app/config_command_line_info.h"

namespace lumo {

void CConfigCommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool /*isLast*/) {
  // Case-sensitive on purpose: "Hidden" does not count.
  serviceFlag_ = isSwitch && (param == "HIDDEN" || param == "hidden") ? 1 : 0;
}

void CConfigCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty non-switch parameter, which still clears the flag.
    std::string text = argv[i] ? argv[i] : "";
    bool isSwitch = !text.empty() && (text[0] == '-' || text[0] == '/');
    ParseParam(isSwitch ? text.substr(1) : text, isSwitch, i == argc - 1);
  }
}

}  // namespace lumo
