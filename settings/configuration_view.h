#pragma once

#include "settings/settings.h"

namespace lumo {

// What the MSN page and the second-B-channel diversion page do for the
// transfers of their group (ConfigTransfer): show a configuration read from
// the telephone system, and write what they show into a temporary settings
// object that is then sent. Each touches only its own group's fields. Called
// on the user interface thread.
class ConfigurationView {
 public:
  virtual ~ConfigurationView() = default;
  virtual void ShowConfiguration(const CSettings& settings) = 0;
  virtual void WriteConfiguration(CSettings& settings) = 0;
};

}  // namespace lumo
