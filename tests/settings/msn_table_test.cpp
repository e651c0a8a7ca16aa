/*
 * Pins the byte layout of the number table and the rules its callers rely on: 20 bytes per slot,
 * three slots per extension, unused bytes zero, and a trailing # in slot 0 as the outgoing-only
 * mark. Field() looks at the raw bytes, while the other checks go through the table's own getters.
 * Comparing a whole table with a fresh one shows that a refused call or a clear left nothing
 * behind.
 */
#include "settings/msn_table.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

// Slot 2 of extension 1 starts at (1 * 3 + 2) * 20 = byte 100. The string is built from both ends
// of the span, so zero bytes stay in it and can be compared.
std::string Field(const CMsnTable& table, std::size_t extension, std::size_t slot) {
  auto bytes = table.Bytes().subspan((extension * 3 + slot) * 20, 20);
  return std::string(bytes.begin(), bytes.end());
}

TEST(MsnTable, SlotsSitAtTheirOffsetsAndAFullOneHasNoTerminator) {
  CMsnTable table(4);
  ASSERT_EQ(table.Bytes().size(), 240u);
  EXPECT_TRUE(table.SetMsn(1, 2, "4711"));
  EXPECT_TRUE(table.SetMsn(2, 0, "1234567890123456789012345"));  // cut at 20
  EXPECT_TRUE(table.SetMsn(2, 1, "99"));
  EXPECT_EQ(Field(table, 1, 2), std::string("4711") + std::string(16, '\0'));
  EXPECT_EQ(Field(table, 2, 0), "12345678901234567890");
  EXPECT_EQ(table.GetMsn(2, 0), "12345678901234567890");
  EXPECT_EQ(table.GetMsn(2, 1), "99");  // the long neighbour did not spill over

  std::uint8_t copy[240];
  table.CopyTo(copy);
  EXPECT_TRUE(std::equal(copy, copy + 240, table.Bytes().begin()));

  EXPECT_TRUE(table.SetMsn(2, 0, "1"));
  EXPECT_EQ(Field(table, 2, 0), std::string("1") + std::string(19, '\0'));
  table.Clear(2);
  EXPECT_EQ(table.GetMsn(2, 1), "");
  EXPECT_EQ(table.GetMsn(1, 2), "4711");
  table.ClearAll();
  EXPECT_EQ(table, CMsnTable(4));
}

TEST(MsnTable, TextsAreConvertedToTheDeviceCodePage) {
  CMsnTable table(1);
  table.SetMsn(0, 0, "Ñ12");
  // The single byte 0xD1 is Ñ in Windows-1252; UTF-8 would take two.
  EXPECT_EQ(table.Bytes()[0], 0xD1);
  EXPECT_EQ(table.GetMsn(0, 0), "Ñ12");
}

TEST(MsnTable, OutOfRangeExtensionsAndSlotsDoNothing) {
  CMsnTable table(4);
  EXPECT_FALSE(table.SetMsn(4, 0, "1"));
  EXPECT_FALSE(table.SetMsn(0, 3, "1"));
  EXPECT_EQ(table.GetMsn(4, 0), "");
  EXPECT_FALSE(table.IsOutgoingOnly(9));
  EXPECT_FALSE(table.SetOutgoingOnly(9, true));
  table.Clear(9);
  EXPECT_EQ(table, CMsnTable(4));
}

TEST(MsnTable, OutgoingOnlyIsATrailingHashInSlotZero) {
  const struct {
    const char* slot0;
    bool outgoingOnly;
    const char* outgoing;
  } cases[] = {
      {"", false, ""},           {"4711", false, "4711"},
      {"4711#", true, "4711"},   {"#", true, ""},
      {"47#11", false, "47#11"}, {"1234567890123456789#", true, "1234567890123456789"},
  };
  for (const auto& c : cases) {
    CMsnTable table(1);
    table.SetMsn(0, 0, c.slot0);
    EXPECT_EQ(table.IsOutgoingOnly(0), c.outgoingOnly) << c.slot0;
    EXPECT_EQ(table.GetOutgoingMsn(0), c.outgoing) << c.slot0;
  }
}

TEST(MsnTable, SettingOutgoingOnlyAddsOrRemovesTheMarkWhereThereIsRoom) {
  const struct {
    const char* before;
    bool on;
    bool result;
    const char* after;
  } cases[] = {
      {"4711", true, true, "4711#"},  {"4711#", true, true, "4711#"},
      {"", true, false, ""},          {"12345678901234567890", true, false, "12345678901234567890"},
      {"4711#", false, true, "4711"}, {"4711", false, true, "4711"},
      {"", false, true, ""},
  };
  for (const auto& c : cases) {
    CMsnTable table(2);
    table.SetMsn(0, 0, c.before);
    // Slot 1 begins right after the 20 bytes of slot 0, so a mark written behind a full number
    // would show up here as a changed neighbour.
    table.SetMsn(0, 1, "next");
    EXPECT_EQ(table.SetOutgoingOnly(0, c.on), c.result) << c.before;
    EXPECT_EQ(table.GetMsn(0, 0), c.after) << c.before;
    EXPECT_EQ(table.GetMsn(0, 1), "next");
  }
}

}  // namespace
}  // namespace lumo
