/*
 * Parses small argument lists with CConfigCommandLineInfo and checks whether the service flag is
 * set, which depends on the last argument alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/config_command_line_info.h"

namespace lumo {
namespace {

TEST(ConfigCommandLineInfo, OnlyTheLastParameterSetsTheServiceFlag) {
  // The switch counts in all lower or all upper case, after a dash or a slash; the mixed "-Hidden"
  // does not.
  struct Case {
    std::vector<const char*> args;
    bool service;
  } cases[] = {
      {{}, false},
      {{"-hidden"}, true},
      {{"/HIDDEN"}, true},
      {{"-Hidden"}, false},
      {{"hidden"}, false},  // not written as a switch
      {{"-hidden", "otro"}, false},
      {{"-hidden", "-x"}, false},
      {{"--demo", "-hidden"}, true},
      {{"-hiddenx"}, false},
  };
  for (const auto& c : cases) {
    // Parsing expects the program's name first, as main receives it.
    std::vector<const char*> argv{"lumo-config"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CConfigCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(info.ServiceFlag(), c.service) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

}  // namespace
}  // namespace lumo
