/*
 * Registry files written to a temporary folder and a user's store in memory are given to
 * AppRegistryKeys, and the tests check which values come through. For the machine root the system
 * files and the user's store are merged, with the user's values on top; for another root the
 * system files do not count. The last test covers how the paths of the system files are derived
 * from the environment.
 */
#include "app/app_registry_keys.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry/registry_store.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

constexpr const char* kComModes = "HKEY_LOCAL_MACHINE\\Software\\ZEB\\Kobold 2.0\\Com-Modes";

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once. Binary mode keeps the CRLF line ends as given.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// X.75 is set in all three places to show the ranking: the user's value beats strong.reg, which
// beats weak.reg. The path to missing.reg shows that an absent file is passed over.
TEST(AppRegistryKeys, TheMachineKeysMergeTheSystemFilesAndTheUsersFile) {
  test::TempFolder folder;
  const std::string strong = folder.Path() + "/strong.reg";
  const std::string weak = folder.Path() + "/weak.reg";
  WriteFile(weak,
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\ZEB\\Kobold 2.0\\Com-Modes]\r\n"
            "\"X.75\"=\"weak\"\r\n\"V.110\"=\"\"\r\n\"Count\"=dword:00000002\r\n\r\n");
  WriteFile(strong,
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\ZEB\\Kobold 2.0\\Com-Modes]\r\n"
            "\"X.75\"=\"strong\"\r\n\r\n");
  RegistryStore user;
  user.CreateKey(kComModes)->SetString("HDLC", "");
  user.CreateKey(kComModes)->SetString("X.75", "user");
  AppRegistryKeys keys(user, {strong, weak, folder.Path() + "/missing.reg"});
  std::optional<RegistryKey> key = keys.OpenAppSubKey(AppRegistryKeys::kLocalMachine, "Com-Modes");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Find("X.75")->TextUtf8(), "user");
  // Count is left out as a dword, and the empty strings of V.110 and HDLC still count. HDLC comes
  // last because it is the user's addition, although the user's store created it first.
  EXPECT_EQ(keys.StringValueNames(AppRegistryKeys::kLocalMachine, "Com-Modes"),
            (std::vector<std::string>{"X.75", "V.110", "HDLC"}))
      << "string values only, in the order listed";
  // Without the user's value the earlier folder wins.
  RegistryStore empty;
  AppRegistryKeys system(empty, {strong, weak});
  EXPECT_EQ(
      system.OpenAppSubKey(AppRegistryKeys::kLocalMachine, "Com-Modes")->Find("X.75")->TextUtf8(),
      "strong");
}

TEST(AppRegistryKeys, AMissingKeyListsNothingAndOtherRootsReadOnlyTheUsersFile) {
  test::TempFolder folder;
  const std::string system = folder.Path() + "/registry.reg";
  WriteFile(
      system,
      "REGEDIT4\r\n\r\n[HKEY_USERS\\Software\\ZEB\\Kobold 2.0\\Com-Modes]\r\n\"A\"=\"\"\r\n\r\n");
  RegistryStore user;
  // The per-user program key is not the machine's.
  user.CreateKey("HKEY_LOCAL_MACHINE\\Software\\ZEB\\Lumo Config\\1.3\\Com-Modes")
      ->SetString("B", "");
  AppRegistryKeys keys(user, {system});
  EXPECT_TRUE(keys.StringValueNames(AppRegistryKeys::kLocalMachine, "Com-Modes").empty());
  // The system file does hold this key under HKEY_USERS, but for this root just the user's store
  // is asked, and it has none.
  EXPECT_FALSE(keys.OpenAppSubKey("HKEY_USERS", "Com-Modes"));
  EXPECT_EQ(AppRegistryKeys::AppKeyPath("HKEY_LOCAL_MACHINE"),
            "HKEY_LOCAL_MACHINE\\Software\\ZEB\\Kobold 2.0");
}

// Folders keep their order, and "relative" is dropped because it is no absolute path. The variable
// belongs to the whole process, so it is removed again; without it the single default /etc/xdg
// applies.
TEST(AppRegistryKeys, TheSystemFilesFollowXdgConfigDirs) {
  setenv("XDG_CONFIG_DIRS", "/opt/a:relative:/etc/b", 1);
  EXPECT_EQ(AppRegistryKeys::SystemFiles(),
            (std::vector<std::string>{"/opt/a/lumo-config/registry.reg",
                                      "/etc/b/lumo-config/registry.reg"}));
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(AppRegistryKeys::SystemFiles(),
            std::vector<std::string>{"/etc/xdg/lumo-config/registry.reg"});
}

}  // namespace
}  // namespace lumo
