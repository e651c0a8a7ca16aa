#pragma once

#include <functional>

#include "device_link/capi_link_control.h"
#include "device_link/device_link.h"
#include "settings/config_backup.h"
#include "tools/cli_options.h"
#include "tools/console_ui.h"

namespace lumo {

// The commands of lumo-cli. Each command that needs the telephone system
// opens the link (searching from the configured port), runs and closes it.
class CliCommands {
 public:
  // Exit codes.
  enum : int { kOk = 0, kFailed = 1, kUsage = 2, kNoDevice = 3 };

  CliCommands(const CliOptions& options, ConsoleUi& ui) : options_(options), ui_(ui) {}
  int Run();

 private:
  using LinkCommand = std::function<bool(DeviceLink&)>;
  int WithLink(const LinkCommand& command, bool monitor = false);

  bool Identify(DeviceLink& link);
  bool SelfTest(DeviceLink& link);
  bool ReadConfig(DeviceLink& link);
  bool SpeedDials(DeviceLink& link);
  bool Counters(DeviceLink& link);
  bool Dial(DeviceLink& link, int extension, const std::string& number);
  bool HangUp(DeviceLink& link, int extension);
  bool Monitor(DeviceLink& link, int seconds);
  int Ports();
  int BackupOrRestore(bool restore);
  int Backup(const std::string& file, const ConfigBackup::Timing& timing);
  int Restore(const std::string& file, bool yes, const ConfigBackup::Timing& timing);
  int Update();

  bool ExtensionArgument(std::size_t index, int& extension);

  const CliOptions& options_;
  ConsoleUi& ui_;
  // The CAPI link of the command that runs (WithLink), nullptr without one.
  CapiLinkControl* capi_ = nullptr;
};

}  // namespace lumo
