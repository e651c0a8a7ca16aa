#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Paths that begin with a drive letter ("C:\Lumoadr.dbf", the defaults of the
// settings, and paths carried over from a Windows installation) lead to a
// Linux folder per drive, the way the serial ports map COM numbers:
//
//  1. the environment variable LUMO_DRIVE_<L> (LUMO_DRIVE_C for c:) names the
//     folder, for tests and the demo;
//  2. else an entry "<l>:" in the folder of drive links
//     ($XDG_CONFIG_HOME/lumo-config/drives, ~/.config/... by default), a
//     symbolic link to the folder (or the folder itself);
//  3. else c: is the user's data folder $XDG_DATA_HOME/lumo-config/c
//     (~/.local/share/lumo-config/c), created when first needed.
// Other drives without an entry are not mapped.
//
// Backslashes and slashes both separate; "." and ".." are resolved, never
// above the drive's folder. Windows ignores case in file names: a component
// that does not exist with the given spelling takes an existing one that
// differs only in the case of ASCII letters. Paths without a drive letter are
// ordinary Linux paths and are used as they stand.
class DriveMapping {
 public:
  static DriveMapping FromEnvironment();

  // No environment entries; for tests.
  DriveMapping(std::string linksFolder, std::string defaultDriveC);

  // An explicit folder for a drive letter (what LUMO_DRIVE_<L> sets).
  void SetDrive(char letter, std::string folder);

  // The folder of a drive; nullopt for a drive without a mapping.
  std::optional<std::string> DriveRoot(char letter) const;

  // The Linux path for a program path; nullopt for a drive without a mapping
  // and for network paths ("\\server\share").
  std::optional<std::string> ToLocalPath(std::string_view path) const;

  static bool HasDriveLetter(std::string_view path);

 private:
  std::string linksFolder_;
  std::string defaultDriveC_;
  std::array<std::string, 26> explicit_;
};

}  // namespace lumo
