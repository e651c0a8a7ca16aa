#pragma once

#include <string>

namespace lumo {

// The program's command line: the service flag that shows the service buttons
// of the update page. Only the last parameter decides, because every
// parameter rewrites the flag.
class CConfigCommandLineInfo {
 public:
  // isSwitch: the parameter was written with a leading '/' or '-', which is
  // not part of param.
  void ParseParam(const std::string& param, bool isSwitch, bool isLast);
  // Runs ParseParam for argv[1..argc-1].
  void ParseCommandLine(int argc, const char* const* argv);

  bool ServiceFlag() const { return serviceFlag_ != 0; }

 private:
  unsigned serviceFlag_ = 0;
};

}  // namespace lumo
