#pragma once

#include <string>

namespace lumo {

// The user's base folders as the XDG base directory rules give them:
// $XDG_CONFIG_HOME (else ~/.config) and $XDG_DATA_HOME (else ~/.local/share).
// A relative XDG value is ignored, as the rules say. The home folder is $HOME,
// else the password database's entry.
class UserFolders {
 public:
  static std::string Home();
  static std::string ConfigHome();
  static std::string DataHome();
};

}  // namespace lumo
