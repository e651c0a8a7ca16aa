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
// one line (status: one per extension and a summary).
class SimConsole {
 public:
  SimConsole(SimDevice& device, std::ostream& out) : device_(device), out_(out) {}

  // False after "quit".
  bool Execute(const std::string& line);

  void PrintStatus();

 private:
  SimDevice& device_;
  std::ostream& out_;
};

}  // namespace lumo::sim
