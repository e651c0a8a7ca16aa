/*
 * Checks how paths with a drive letter become Linux paths, using real folders, files and links,
 * because the result depends on what exists on disk. The fixture makes a temporary folder with one
 * place for drive links and one serving as drive C, and a test puts its files there before it asks
 * for a mapping. The last test builds the mapping from environment variables instead, so it
 * changes the process's own environment and sets the data folder variable back at the end.
 */
#include "settings/drive_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::TempFolder;
using test::WriteFile;

class DriveMappingTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp_ / "links");
    std::filesystem::create_directories(temp_ / "c");
  }
  DriveMapping Mapping() const { return DriveMapping(temp_ / "links", temp_ / "c"); }
  TempFolder temp_;
};

TEST_F(DriveMappingTest, DrivePathsLeadIntoTheDriveFolderAndLinuxPathsStayAsTheyAre) {
  const std::string c = temp_ / "c";
  // An expected nullopt means the path names a place that is not mapped, which differs from a path
  // handed back unchanged.
  const struct {
    const char* path;
    std::optional<std::string> local;
  } cases[] = {
      {"C:\\Lumoadr.dbf", c + "/Lumoadr.dbf"},
      {"c:/Datos/Lumo.txt", c + "/Datos/Lumo.txt"},
      {"C:\\Datos\\\\Sub/./x.dbf", c + "/Datos/Sub/x.dbf"},
      {"C:\\", c},
      {"C:", c},
      {"C:Lumo.hdl", c + "/Lumo.hdl"},
      {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},  // never above the drive
      {"C:\\a\\..\\b", c + "/b"},
      {"/var/lib/lumo/Lumo.dbf", "/var/lib/lumo/Lumo.dbf"},
      {"relative/Lumo.txt", "relative/Lumo.txt"},
      {"", ""},
      {"D:\\Lumo.dat", std::nullopt},
      {"1:\\x", "1:\\x"},  // not a drive letter: a Linux name
      {"\\\\server\\share\\x", std::nullopt},
  };
  DriveMapping mapping = Mapping();
  // Inside the loop c is the case, not the folder string above.
  for (const auto& c : cases) EXPECT_EQ(mapping.ToLocalPath(c.path), c.local) << c.path;
}

TEST_F(DriveMappingTest, ExistingNamesAreFoundWhateverTheCaseOfTheirLetters) {
  std::filesystem::create_directories(temp_ / "c/Datos");
  WriteFile(temp_ / "c/Datos/Lumoadr.DBF", "");
  // Two names that differ only in case, so the exact spelling must win over a match that ignores
  // case.
  WriteFile(temp_ / "c/Exact.txt", "");
  WriteFile(temp_ / "c/EXACT.txt", "");
  DriveMapping mapping = Mapping();
  EXPECT_EQ(mapping.ToLocalPath("C:\\DATOS\\lumoadr.dbf"), temp_ / "c/Datos/Lumoadr.DBF");
  EXPECT_EQ(mapping.ToLocalPath("C:\\EXACT.txt"), temp_ / "c/EXACT.txt");
  // The existing folder takes its spelling from the disk, while the new file keeps the one it was
  // given.
  EXPECT_EQ(mapping.ToLocalPath("C:\\datos\\New.dbf"), temp_ / "c/Datos/New.dbf");
}

TEST_F(DriveMappingTest, LinksAndExplicitFoldersMapFurtherDrives) {
  std::filesystem::create_directories(temp_ / "usb");
  ASSERT_EQ(::symlink((temp_ / "usb").c_str(), (temp_ / "links/d:").c_str()), 0);
  std::filesystem::create_directories(temp_ / "links/e:");
  WriteFile(temp_ / "links/f:", "a file is no drive");
  DriveMapping mapping = Mapping();
  // The path goes through the link's own name and is not resolved to the usb folder.
  EXPECT_EQ(mapping.ToLocalPath("D:\\Lumo.dat"), temp_ / "links/d:/Lumo.dat");
  EXPECT_EQ(mapping.ToLocalPath("e:\\x"), temp_ / "links/e:/x");
  EXPECT_EQ(mapping.ToLocalPath("F:\\x"), std::nullopt);
  // Replaces the folder given at construction. Letters count the same in either case, and the
  // folder need not exist.
  mapping.SetDrive('c', temp_ / "other");
  mapping.SetDrive('F', temp_ / "f");
  EXPECT_EQ(mapping.DriveRoot('C'), temp_ / "other");
  EXPECT_EQ(mapping.ToLocalPath("f:\\x"), temp_ / "f/x");
}

TEST_F(DriveMappingTest, TheEnvironmentSetsDrivesAndTheDefaultDataFolder) {
  // Kept so the value can be put back at the end.
  std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", (temp_ / "data").c_str(), 1);
  ::unsetenv("LUMO_DRIVE_C");
  ::setenv("LUMO_DRIVE_Q", (temp_ / "q").c_str(), 1);
  DriveMapping fromDefaults = DriveMapping::FromEnvironment();
  EXPECT_EQ(fromDefaults.DriveRoot('c'), temp_ / "data/lumo-config/c");
  EXPECT_TRUE(std::filesystem::is_directory(temp_ / "data/lumo-config/c"));  // made on first use
  EXPECT_EQ(fromDefaults.ToLocalPath("Q:\\x"), temp_ / "q/x");

  ::setenv("LUMO_DRIVE_C", (temp_ / "demo").c_str(), 1);
  EXPECT_EQ(DriveMapping::FromEnvironment().ToLocalPath("C:\\Lumo.txt"), temp_ / "demo/Lumo.txt");

  ::unsetenv("LUMO_DRIVE_C");
  ::unsetenv("LUMO_DRIVE_Q");
  // An unset variable is removed again, not left behind as an empty one.
  if (oldData.empty()) {
    ::unsetenv("XDG_DATA_HOME");
  } else {
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
  }
}

}  // namespace
}  // namespace lumo
