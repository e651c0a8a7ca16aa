#pragma once

#include <string>

#include "platform/clock.h"
#include "settings/config_snapshot.h"
#include "settings/known_configuration.h"
#include "settings/snapshot_store.h"
#include "ui_port/ui_services.h"

namespace lumo {

class ConfigTransfer;
class DeviceLink;

// The whole configuration of the telephone system at once, without pages:
// read into a snapshot (lumo-cli backup) and written back from one (lumo-cli
// restore), through the same transfers as the settings dialog.
class ConfigBackup {
 public:
  struct Timing {
    // The exchange reports its diversions one by one after an interrogation,
    // with no end mark: the read waits until none came for this long.
    Clock::Duration reportQuiet{3000};
    Clock::Duration reportMaxWait{60000};
  };

  // keep: where Restore keeps the configuration it replaces (nullptr: nowhere).
  // The transfers' messages, progress and notes go to ui.
  ConfigBackup(DeviceLink& link, SnapshotStore* keep, Timing timing, const UiServices& ui)
      : link_(link), keep_(keep), timing_(timing), ui_(ui) {}

  // Identifies the telephone system and reads the three groups (the exchange
  // group from its reports). False when any command failed; the snapshot
  // then holds only the groups read completely.
  bool ReadAll(ConfigSnapshot& snapshot);
  // Reads the current configuration and keeps it in the store, then sends each
  // group the snapshot holds: the extension configuration and the
  // second-B-channel diversions (each stored permanently), and, when they
  // differ from the current ones, the exchange diversions (all cancelled
  // first when any is active). Nothing is sent when the current configuration
  // cannot be read completely or, with a store, not kept there. *current
  // receives the configuration read, *keptPath the file it was kept in.
  bool Restore(const ConfigSnapshot& snapshot, ConfigSnapshot* current = nullptr,
               std::string* keptPath = nullptr);

 private:
  bool ReadInto(KnownConfiguration& known, ConfigSnapshot& snapshot, ConfigTransfer& transfer,
                CSettings& identity);

  DeviceLink& link_;
  SnapshotStore* keep_;
  Timing timing_;
  const UiServices ui_;
};

}  // namespace lumo
