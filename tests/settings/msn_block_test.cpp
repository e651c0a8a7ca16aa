// The link's MSN strings and the settings' 240-byte MSN block are one thing in
// two forms; the conversion between them is tested both ways.
#include "device_link/msn_block.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/msn_table.h"

namespace lumo {
namespace {

MsnTable Strings() {
  MsnTable table;
  table.numbers[0] = {"1234567", "", "89"};
  table.numbers[1] = {"55#", "Ñ1", ""};
  table.numbers[3] = {std::string(20, '9'), "", std::string(25, '7')};  // cut at 20
  return table;
}

TEST(MsnBlock, StringsBecomeTheSettingsBlockByteForByte) {
  const MsnBlock block = ToMsnBlock(Strings());
  EXPECT_EQ(std::string(block.begin(), block.begin() + 8), std::string("1234567\0", 8));
  EXPECT_EQ(block[MsnFieldOffset(0, 2)], '8');
  EXPECT_EQ(block[MsnFieldOffset(1, 1)], 0xD1);  // Ñ in the device's code page
  EXPECT_EQ(std::string(block.begin() + MsnFieldOffset(3, 0), block.begin() + MsnFieldOffset(3, 1)),
            std::string(20, '9'));  // a full field has no terminator
  EXPECT_EQ(block[MsnFieldOffset(3, 2) + 19], '7');

  CMsnTable settings(4);
  ASSERT_TRUE(settings.Assign(block));
  for (int e = 0; e < 4; ++e) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(settings.GetMsn(e, k), Strings().numbers[e][k].substr(0, 20)) << e << ',' << k;
    }
  }
  EXPECT_TRUE(settings.IsOutgoingOnly(1));
  EXPECT_EQ(settings.GetOutgoingMsn(1), "55");
}

TEST(MsnBlock, TheSettingsBlockReadsAsTheSameStrings) {
  CMsnTable settings(4);
  settings.SetMsn(0, 0, "0301234");
  settings.SetOutgoingOnly(0, true);
  settings.SetMsn(2, 1, "Ä7");
  settings.SetMsn(3, 2, std::string(20, '1'));
  MsnBlock block{};
  settings.CopyTo(block.data());

  const MsnTable strings = FromMsnBlock(block);
  for (int e = 0; e < 4; ++e) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(strings.numbers[e][k], settings.GetMsn(e, k));
  }
  EXPECT_EQ(strings.numbers[0][0], "0301234#");
  EXPECT_EQ(ToMsnBlock(strings), block);  // and back, byte for byte
  EXPECT_FALSE(settings.Assign(std::span<const std::uint8_t>(block).first(200)));
}

}  // namespace
}  // namespace lumo
