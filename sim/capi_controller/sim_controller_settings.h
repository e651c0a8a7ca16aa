#pragma once

#include <string>

namespace lumo::sim {

// The switchable behaviour of the simulated ISDN controller. Tests set the
// values by name through lumo_capi_sim_set (see sim_control_api.h); the
// environment variable LUMO_CAPI_SIM (e.g. "refuse_open=2,reload_delay_ms=4000")
// sets them for a whole process, such as the demo.
struct SimControllerSettings {
  long notInstalled = 0;         // capi20_isinstalled and capi20_register answer 0x1009
  long noController = 0;         // the profile reports no controller
  long refuseOpen = 0;           // the next n opens get an error confirmation (-1: all)
  long failChunk = 0;            // the n-th data request from now gets an error confirmation
  long reloadDelayMs = 3000;     // after a device reset the controller is gone this long
  long ringBeforeRequest = 0;    // ext + 1: a ring on that extension before the next request
  long silentConfirmations = 0;  // manufacturer requests get no confirmation at all
  long capiUpdate = 0;           // the device is updated through the CAPI ("Update: Capi")
  long serialCom = 0;            // 1..9: while disabled, the device answers on this COM port

  // Sets one value by its name; false for an unknown name.
  bool Set(const std::string& name, long value);
  // "name=value,name=value"; false when any item is not understood.
  bool Parse(const std::string& text);
};

}  // namespace lumo::sim
