/*
 * Finds the base folders from the environment at each call, with nothing cached; both XDG lookups
 * share one helper that falls back to a path below the home folder.
 */
#include "platform/registry/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace lumo {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
  std::string folder = Environment(variable);
  if (!folder.empty() && folder.front() == '/') return folder;
  return UserFolders::Home() + fallbackBelowHome;
}

}  // namespace

std::string UserFolders::Home() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  // getpwuid returns null for a uid without an entry; the static record it otherwise points to is
  // copied into the returned string.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

std::string UserFolders::ConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string UserFolders::DataHome() {
  return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

}  // namespace lumo
