/*
 * Turns text names into writes to the numeric fields through a table of member pointers, which
 * Parse reaches by calling Set for each well-formed item of a comma-separated list.
 */
#include "sim/capi_controller/sim_controller_settings.h"

#include <charconv>
#include <sstream>

namespace lumo::sim {

namespace {
struct Named {
  const char* name;
  long SimControllerSettings::*field;
};

constexpr Named kNames[] = {
    {"not_installed", &SimControllerSettings::notInstalled},
    {"no_controller", &SimControllerSettings::noController},
    {"refuse_open", &SimControllerSettings::refuseOpen},
    {"fail_chunk", &SimControllerSettings::failChunk},
    {"reload_delay_ms", &SimControllerSettings::reloadDelayMs},
    {"ring_before_request", &SimControllerSettings::ringBeforeRequest},
    {"silent_confirmations", &SimControllerSettings::silentConfirmations},
    {"capi_update", &SimControllerSettings::capiUpdate},
    {"serial_com", &SimControllerSettings::serialCom},
};
}  // namespace

bool SimControllerSettings::Set(const std::string& name, long value) {
  for (const Named& named : kNames) {
    if (name == named.name) {
      this->*named.field = value;
      return true;
    }
  }
  return false;
}

bool SimControllerSettings::Parse(const std::string& text) {
  std::istringstream items(text);
  std::string item;
  bool understood = true;
  while (std::getline(items, item, ',')) {
    if (item.empty()) continue;
    const auto equals = item.find('=');
    // An item without '=' counts as switched on: substr with npos takes the whole item as the
    // name, so "no_controller" alone sets 1.
    long value = 1;
    std::string name = item.substr(0, equals);
    if (equals != std::string::npos) {
      const char* first = item.data() + equals + 1;
      const char* last = item.data() + item.size();
      auto [end, error] = std::from_chars(first, last, value);
      // The number must fill the rest of the item, so "4x", a missing number or one too large for
      // long leaves the field as it was.
      if (error != std::errc() || end != last) {
        understood = false;
        continue;
      }
    }
    // Set stands first so that it runs even after a bad item: "foo=1,fail_chunk=3" returns false
    // yet sets failChunk to 3.
    understood = Set(name, value) && understood;
  }
  return understood;
}

}  // namespace lumo::sim
