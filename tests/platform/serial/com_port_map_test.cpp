/*
 * Checks how the numbers COM1 to COM9 are given to device paths, from links in one folder and from
 * device names found in another. The fixture points a ComPortMap at two folders below a temporary
 * root, so its tests do not depend on the machine's own ports. They put the entries in place
 * first, build the map afterwards and compare its ordered pairs of number and path. A separate
 * test checks which environment variable decides the links folder.
 */
#include "platform/serial/com_port_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using Entries = std::vector<std::pair<unsigned, std::string>>;

// A links folder and a fake device folder of plain files.
class ComPortMapTest : public ::testing::Test {
 protected:
  // Only the device folder is made: links_ stays absent until Link or a test creates it, so Link
  // has to cope with a missing folder.
  void SetUp() override { fs::create_directories(dev_); }

  void MakeDevices(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::ofstream(dev_ + "/" + name).put('x');
  }
  std::string Dev(const std::string& name) const { return dev_ + "/" + name; }

  // ttyS names in `placeholders` are not real ports.
  ComPortMap Map(std::set<std::string> placeholders = {}) const {
    // The check answers true for a real port and compares the file name only. The set is captured
    // by value because the returned map may outlive this function's parameter.
    return ComPortMap(links_, dev_, [placeholders](const std::string& path) {
      return placeholders.count(fs::path(path).filename().string()) == 0;
    });
  }

  // Declared before links_ and dev_, which are initialised from it in this order.
  test::TempFolder root_;
  std::string links_ = root_ / "links";
  std::string dev_ = root_ / "dev";
};

TEST_F(ComPortMapTest, DetectedDevicesTakeTheLowestNumbersFamilyByFamily) {
  // Four serial ports put the first USB adapter at COM5; ACM follows USB.
  MakeDevices({"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyUSB1", "ttyACM0"});
  EXPECT_EQ(Map().Entries(), (Entries{{1, Dev("ttyS0")},
                                      {2, Dev("ttyS1")},
                                      {3, Dev("ttyS2")},
                                      {4, Dev("ttyS3")},
                                      {5, Dev("ttyUSB0")},
                                      {6, Dev("ttyUSB1")},
                                      {7, Dev("ttyACM0")}}));
}

TEST_F(ComPortMapTest, PlaceholdersAreSkippedAndAFamilyEndsAtItsFirstGap) {
  // ttyS1 is a kernel placeholder; ttyUSB2 is never reached because ttyUSB1 is missing.
  MakeDevices({"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyUSB2", "ttyACM0"});
  // COM2 goes to ttyS2: a placeholder uses up no number and, unlike a missing name, does not end
  // its family.
  EXPECT_EQ(
      Map({"ttyS1"}).Entries(),
      (Entries{{1, Dev("ttyS0")}, {2, Dev("ttyS2")}, {3, Dev("ttyUSB0")}, {4, Dev("ttyACM0")}}));
}

TEST_F(ComPortMapTest, LinksComeFirstAndDetectedDevicesFillTheGaps) {
  MakeDevices({"ttyS0", "ttyS1", "ttyUSB0"});
  ASSERT_TRUE(ComPortMap::Link(links_, 1, "/dev/pts/77"));  // need not exist
  ASSERT_TRUE(ComPortMap::Link(links_, 3, Dev("ttyUSB0")));
  // The links hold 1 and 3, so the detected ttyS0 takes 2 and ttyS1 takes 4.
  ComPortMap map = Map();
  // ttyUSB0 already has COM3 and is not listed twice.
  EXPECT_EQ(
      map.Entries(),
      (Entries{{1, "/dev/pts/77"}, {2, Dev("ttyS0")}, {3, Dev("ttyUSB0")}, {4, Dev("ttyS1")}}));
  EXPECT_EQ(map.DevicePath(1), "/dev/pts/77");
  // 5 is a valid number that nothing has taken; 0 and 10 lie just outside the range.
  EXPECT_EQ(map.DevicePath(5), std::nullopt);
  EXPECT_EQ(map.DevicePath(0), std::nullopt);
  EXPECT_EQ(map.DevicePath(10), std::nullopt);
}

TEST_F(ComPortMapTest, LinkEntriesOfEveryKind) {
  fs::create_directories(links_);
  // No device is made in this test, so the link dangles and is listed all the same, with its ".."
  // folded away.
  fs::create_symlink("../dev/ttyUSB0", links_ + "/com2");  // relative to the links folder
  std::ofstream(links_ + "/com4").put('x');                // a plain entry stands for itself
  std::ofstream(links_ + "/com10").put('x');               // out of range: ignored
  std::ofstream(links_ + "/COM5").put('x');                // names are lower case
  EXPECT_EQ(Map().Entries(), (Entries{{2, dev_ + "/ttyUSB0"}, {4, links_ + "/com4"}}));
}

TEST_F(ComPortMapTest, LinkReplacesAnEntryAndRefusesBadNumbers) {
  ASSERT_TRUE(ComPortMap::Link(links_, 9, "/dev/a"));
  ASSERT_TRUE(ComPortMap::Link(links_, 9, "/dev/b"));
  EXPECT_EQ(Map().DevicePath(9), "/dev/b");
  EXPECT_FALSE(ComPortMap::Link(links_, 0, "/dev/a"));
  EXPECT_FALSE(ComPortMap::Link(links_, 10, "/dev/a"));
  EXPECT_FALSE(ComPortMap::Link(links_, 2, ""));
  // Two links for COM9 leave one entry, and the refused calls leave nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(links_), fs::directory_iterator()), 1);
}

TEST_F(ComPortMapTest, NoMoreThanNinePorts) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("ttyUSB" + std::to_string(i));
  MakeDevices(names);
  Entries entries = Map().Entries();
  // COM n gets ttyUSB n-1, so ttyUSB9 to ttyUSB11 go without a number.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries.back(), (std::pair<unsigned, std::string>{9, Dev("ttyUSB8")}));
}

TEST_F(ComPortMapTest, DefaultCheckTakesPlainFilesAndRefusesMissingNodes) {
  MakeDevices({"ttyS0"});
  EXPECT_TRUE(ComPortMap::IsRealSerialPort(Dev("ttyS0")));
  EXPECT_FALSE(ComPortMap::IsRealSerialPort(Dev("ttyS9")));
}

TEST(ComPortMapEnvironmentTest, LinksFolderFromTheEnvironment) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv com("LUMO_COM_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(ComPortMap::DefaultLinksDir(), "/home/someone/.config/lumo-config/com-ports");
  }
  {
    ScopedEnv com("LUMO_COM_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(ComPortMap::DefaultLinksDir(), "/cfg/lumo-config/com-ports");
  }
  // With all three variables set LUMO_COM_DIR wins, and its value is used as it stands, with no
  // subfolder added.
  ScopedEnv com("LUMO_COM_DIR", "/tmp/links");
  ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(ComPortMap::DefaultLinksDir(), "/tmp/links");
  EXPECT_EQ(ComPortMap::FromEnvironment().LinksDir(), "/tmp/links");
}

}  // namespace
}  // namespace lumo
