#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace lumo {

class RegistryStore;

// Where the ISDN controller's CAPI driver runs as a system service (a systemd
// unit) that must be stopped before the telephone system can be reached on
// its serial port and started again afterwards, the settings name that unit:
// the string value "CapiServiceUnit" of the "Versión" section. Without it (the
// default) the driver is no service and the controller itself is told to
// let the telephone system go (DisableCapi) and to take it back (EnableCapi).

// The registry value naming the unit.
inline constexpr std::string_view kCapiServiceUnitValue = "CapiServiceUnit";

// The unit the settings name; empty when none is named (or the name is not a
// valid unit name: it is never handed to systemctl then).
std::string CapiServiceUnit(const RegistryStore& registry);
// True when the CAPI driver runs as a configured service.
bool RunsAsService(const RegistryStore& registry);
// The same from the settings file the program uses (RegistryFile::DefaultPath()).
bool RunsAsService();

// A systemd unit name that may be passed to systemctl: 1..255 characters of
// letters, digits and ":-_.\@", not beginning with "-" or ".", with a unit
// type suffix (".service" is assumed when the name has no dot).
bool IsValidServiceUnit(std::string_view unit);

// Stops (start false) or starts the unit through systemctl, run without a
// shell. Results: 0 done (or already in that state), 1 failed (no valid name,
// systemctl missing or refusing, a status that cannot be read), 2 timed out
// (the state was not reached by the third of four status queries 500 ms
// apart, or systemctl itself did not answer within kSystemctlTimeout). Every
// wait goes through the program clock.
inline constexpr int kServiceDone = 0;
inline constexpr int kServiceFailed = 1;
inline constexpr int kServiceTimedOut = 2;
inline constexpr Clock::Duration kServicePollPause{500};
inline constexpr int kServicePolls = 4;
inline constexpr Clock::Duration kSystemctlTimeout{10000};
int SwitchService(const std::string& unit, bool start);

}  // namespace lumo
