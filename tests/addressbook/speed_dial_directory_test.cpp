#include "addressbook/speed_dial_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class SpeedDialFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return dir_ / name; }

  test::TempFolder dir_;
};

TEST(SpeedDialDirectory, SetNumberStoresDigitsOnly) {
  SpeedDialDirectory dir;
  dir.SetNumber(0, "030 1234-56");
  EXPECT_EQ(dir.GetNumber(0), "030123456");
  dir.SetNumber(1, std::string(25, '7'));
  EXPECT_EQ(dir.GetNumber(1), std::string(20, '7'));
  // The first 20 characters are cut before the digits are kept.
  dir.SetNumber(2, "12345-7890 234567890123");
  EXPECT_EQ(dir.GetNumber(2), "123457890234567890");
  // Characters, not bytes: the accented letter counts once.
  dir.SetNumber(4, "Teléfono: 0301234567890");
  EXPECT_EQ(dir.GetNumber(4), "0301234567");
  // A shorter number clears what a longer one left behind.
  dir.SetNumber(1, "55");
  EXPECT_EQ(dir.GetNumber(1), "55");
  const auto& block = dir.GetBlock();
  for (std::size_t i = 22; i < 40; ++i) EXPECT_EQ(block[i], 0) << i;
  dir.SetNumber(3, "-- / --");
  EXPECT_FALSE(dir.IsUsed(3));
  // Slots outside 0..39 are ignored.
  dir.SetNumber(40, "123");
  dir.SetNumber(-1, "123");
  EXPECT_EQ(dir.GetNumber(40), "");
  EXPECT_FALSE(dir.IsUsed(-1));
}

TEST(SpeedDialDirectory, FreeSlotsAndSearch) {
  SpeedDialDirectory dir;
  EXPECT_EQ(dir.FirstFree(), 0);
  dir.SetNumber(0, "111");
  dir.SetNumber(1, "0301234");
  EXPECT_EQ(dir.FirstFree(), 2);
  EXPECT_EQ(dir.NextFreeAbove(0), 2);
  EXPECT_EQ(dir.NextFreeBelow(2), -1);
  EXPECT_EQ(dir.NextFreeBelow(39), 38);
  EXPECT_EQ(dir.NextFreeAbove(39), -1);
  EXPECT_EQ(dir.FindSlot("030 12 34"), 1);
  EXPECT_EQ(dir.FindSlot("1234"), -1);  // whole strings only
  EXPECT_EQ(dir.FindSlot(""), -1);      // an empty slot never matches
  dir.SetNumber(7, "0301234");
  EXPECT_EQ(dir.FindSlot("0301234"), 1);  // the lowest slot wins
  for (int i = 0; i < SpeedDialDirectory::kSlotCount; ++i) dir.SetNumber(i, "9");
  EXPECT_EQ(dir.FirstFree(), -1);
  dir.ClearSlot(20);
  EXPECT_EQ(dir.NextFreeAbove(5), 20);
  EXPECT_EQ(dir.NextFreeBelow(30), 20);
  dir.ClearAll();
  EXPECT_EQ(dir.FindSlot("9"), -1);
  EXPECT_EQ(SpeedDialDirectory::SpeedDialCode(39), 89);
}

TEST(SpeedDialDirectory, TakesDeviceEntries) {
  SpeedDialDirectory dir;
  dir.SetNumber(2, "999");
  SpeedDialDirectory::Entries entries;
  entries.fill(std::string(20, '\xFF'));
  entries[0] = std::string(20, '1');                  // 20 digits are stored whole
  entries[1] = std::string("0301234\0\xFF\xFF", 10);  // up to the first zero byte
  entries[2] =
      "\xFF"
      "123";                          // 255 first: empty
  entries[3] = "";                    // short entry: empty
  entries[4] = std::string(25, '4');  // over-long: first 20
  dir.TakeFromDevice(entries);
  EXPECT_EQ(dir.GetNumber(0), std::string(20, '1'));
  EXPECT_EQ(dir.GetNumber(1), "0301234");
  EXPECT_FALSE(dir.IsUsed(2));
  EXPECT_FALSE(dir.IsUsed(3));
  EXPECT_EQ(dir.GetNumber(4), std::string(20, '4'));
  EXPECT_EQ(dir.FirstFree(), 2);

  // The same from an 800-byte block; another size changes nothing.
  std::vector<std::uint8_t> block(SpeedDialDirectory::kBlockSize, 0xFF);
  std::fill_n(block.begin() + 20 * 5, 3, std::uint8_t{'5'});
  block[20 * 5 + 3] = 0;
  EXPECT_FALSE(dir.TakeFromDevice(std::span(block).first(799)));
  EXPECT_EQ(dir.GetNumber(0), std::string(20, '1'));
  EXPECT_TRUE(dir.TakeFromDevice(block));
  EXPECT_EQ(dir.GetNumber(5), "555");
  for (int i = 0; i < SpeedDialDirectory::kSlotCount; ++i) {
    if (i != 5) {
      EXPECT_FALSE(dir.IsUsed(i)) << i;
    }
  }
  // What goes back to the device: empty slots start with 0, not 255.
  EXPECT_EQ(dir.GetBlock()[0], 0);
  const auto out = dir.GetEntries();
  EXPECT_EQ(out[5], std::string("555") + std::string(17, '\0'));
  EXPECT_EQ(out[0], std::string(20, '\0'));
}

TEST_F(SpeedDialFileTest, RoundTripAndCreation) {
  const std::string path = PathOf("Lumo.hdl");
  SpeedDialDirectory first;
  ASSERT_TRUE(first.Load(path));  // no file: created empty
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  first.SetNumber(0, "0301234");
  first.SetNumber(39, std::string(20, '8'));
  WriteFile(path + ".tmp", "the user's");  // a name Save must not take for its own
  ASSERT_TRUE(first.Save());
  EXPECT_EQ(fs::file_size(path), 800u);
  EXPECT_EQ(ReadFile(path + ".tmp"), "the user's");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);

  SpeedDialDirectory second;
  second.SetNumber(5, "12");  // an empty file leaves the block as it was
  ASSERT_TRUE(second.Load(PathOf("empty.hdl")));
  EXPECT_EQ(second.GetNumber(5), "12");
  ASSERT_TRUE(second.Load(path));
  EXPECT_EQ(second.GetBlock(), first.GetBlock());
  EXPECT_EQ(second.GetNumber(39), std::string(20, '8'));
  EXPECT_EQ(second.Path(), path);

  // A file written elsewhere with garbage after the terminators and in empty slots loads.
  std::string bytes(800, '\0');
  bytes.replace(0, 6, "123\0\x7F\x01", 6);
  bytes.replace(20, 3, "\0ab", 3);
  WriteFile(path, bytes);
  ASSERT_TRUE(second.Load(path));
  EXPECT_EQ(second.GetNumber(0), "123");
  EXPECT_FALSE(second.IsUsed(1));
}

// A truncated file (or one padded with blanks) keeps its speed dials: it is
// read for what it holds and saved whole again.
TEST_F(SpeedDialFileTest, TruncatedFilesOfNumbersAreReadAndSavedWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string slot0;
    std::string slot1;
    std::string slot39 = "";
  };
  const std::string first = std::string("0301234") + std::string(13, '\0');
  const Case cases[] = {
      {"one digit", "1", "1", ""},
      {"a slot and a half", first + "0409", "0301234", "0409"},
      {"799 bytes", std::string(799, '5'), std::string(20, '5'), std::string(20, '5'),
       std::string(19, '5')},
      {"blanks for padding", "0301234             030 55", "0301234", "03055"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("truncated.hdl");
    WriteFile(path, c.bytes);
    SpeedDialDirectory dir;
    ASSERT_TRUE(dir.Load(path));
    EXPECT_EQ(dir.Problem(), SpeedDialDirectory::FileProblem::kNone);
    EXPECT_EQ(dir.GetNumber(0), c.slot0);
    EXPECT_EQ(dir.GetNumber(1), c.slot1);
    EXPECT_EQ(dir.GetNumber(39), c.slot39);
    ASSERT_TRUE(dir.Save());
    const std::string saved = ReadFile(path);
    ASSERT_EQ(saved.size(), 800u);
    EXPECT_EQ(saved.substr(0, c.slot0.size()), c.slot0);
  }
}

TEST_F(SpeedDialFileTest, ForeignFilesAreNeitherReadNorOverwritten) {
  using Problem = SpeedDialDirectory::FileProblem;
  struct Case {
    const char* name;
    std::string bytes;
    Problem problem;
    std::size_t offset;
  };
  const Case cases[] = {
      {"long.hdl", std::string(801, '1'), Problem::kTooLong, 0},
      {"text.hdl", std::string(800, 'x'), Problem::kOtherBytes, 0},
      {"line.hdl", "0301234\n", Problem::kOtherBytes, 7},  // an editor's line end
      {"late.hdl", std::string(790, '1') + "x", Problem::kOtherBytes, 790},
      {"slot.hdl", std::string(20, '1') + "12a" + std::string(777, '\0'), Problem::kOtherBytes, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    WriteFile(path, c.bytes);
    SpeedDialDirectory dir;
    dir.SetNumber(3, "4711");
    EXPECT_FALSE(dir.Load(path));
    EXPECT_EQ(dir.Problem(), c.problem);
    EXPECT_EQ(dir.ProblemOffset(), c.offset);
    EXPECT_EQ(dir.GetNumber(3), "4711");  // the block keeps what it had
    EXPECT_FALSE(dir.Save());
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

TEST_F(SpeedDialFileTest, FileErrors) {
  SpeedDialDirectory dir;
  EXPECT_FALSE(dir.Save());  // no path yet
  EXPECT_FALSE(dir.Load(PathOf("missing/dir/Lumo.hdl")));
  EXPECT_FALSE(dir.Save());
  fs::create_directory(PathOf("adir"));
  EXPECT_FALSE(dir.Load(PathOf("adir")));
}

TEST_F(SpeedDialFileTest, ReadOnlyFileIsKept) {
  SpeedDialDirectory dir;
  const std::string path = PathOf("readonly.hdl");
  WriteFile(path, std::string(800, '\0'));
  chmod(path.c_str(), 0444);
  ASSERT_TRUE(dir.Load(path));
  dir.SetNumber(0, "1");
  EXPECT_FALSE(dir.Save());  // also for root: the file carries no write permission
  EXPECT_EQ(ReadFile(path), std::string(800, '\0'));
  // Root reads a file without read permission; anybody else cannot.
  chmod(path.c_str(), 0000);
  if (geteuid() != 0) {
    EXPECT_FALSE(dir.Load(path));
  }
}

}  // namespace
}  // namespace lumo
