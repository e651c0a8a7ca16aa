#pragma once

#include <ostream>
#include <string>

#include "sim/sim_device.h"

namespace lumo::sim {

// The commands lumo-sim reads on standard input, one a line (EXT 1..4):
//   ring EXT CALLER, answer EXT, hangup EXT, waiting EXT CALLER, endwaiting EXT,
//   endcall EXT UNITS SECONDS NUMBER, unplug EXT, plug EXT, silent on|off,
//   status, help, quit.
// A caller may be "-" for a call without number. Every command answers with
// one line (status: several, see PrintStatus).
class SimConsole {
 public:
  SimConsole(SimDevice& device, std::ostream& out) : device_(device), out_(out) {}

  // False after "quit".
  bool Execute(const std::string& line);

  // One line per extension, a summary; the configuration (per extension,
  // the exchange's diversions, whether the permanent memory holds it).
  void PrintStatus();

 private:
  void PrintConfiguration();

  SimDevice& device_;
  std::ostream& out_;
};

}  // namespace lumo::sim
