#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_key.h"

namespace lumo {

class RegistryStore;

// The program's own keys below a root: "Software\ZEB\Kobold 2.0" (company,
// then profile) and the subkeys under it, such as "Com-Modes" under
// HKEY_LOCAL_MACHINE, whose value names are the terminal modes of the
// address dialog.
//
// The user's registry file may carry these keys (an imported export does).
// For HKEY_LOCAL_MACHINE, whose keys on this system belong to the whole
// machine, the system-wide files "lumo-config/registry.reg" in the XDG system
// configuration folders ($XDG_CONFIG_DIRS, else /etc/xdg) are read as well:
// a value in the user's file overrides one of the same name there, and a
// folder named earlier overrides a later one. The keys are only read; nothing
// is created in the user's file for them.
class AppRegistryKeys {
 public:
  static constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
  static constexpr std::string_view kCompany = "ZEB";
  static constexpr std::string_view kProfile = "Kobold 2.0";

  // systemFiles: the machine-wide files, the strongest first (the default:
  // SystemFiles()).
  explicit AppRegistryKeys(const RegistryStore& userStore,
                           std::vector<std::string> systemFiles = SystemFiles());

  // "<root>\Software\ZEB\Kobold 2.0".
  static std::string AppKeyPath(std::string_view root);
  static std::vector<std::string> SystemFiles();

  // The key with its values as merged from the files; none when no file has it.
  std::optional<RegistryKey> OpenAppKey(std::string_view root) const;
  std::optional<RegistryKey> OpenAppSubKey(std::string_view root, std::string_view subKey) const;

  // The names of the key's string values (REG_SZ) in the order the key lists
  // them, each cut to 100 characters; empty when the key cannot be opened.
  std::vector<std::string> StringValueNames(std::string_view root, std::string_view subKey) const;

 private:
  std::optional<RegistryKey> Open(const std::string& path, bool machineWide) const;

  const RegistryStore& userStore_;
  std::vector<std::string> systemFiles_;
};

}  // namespace lumo
