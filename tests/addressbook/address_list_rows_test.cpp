/*
 * Checks the order and content of the rows in the address list. The parameterised comparisons
 * build rows by hand or from a speed dial slot and compare them in both directions, column by
 * column. The last test builds the list from a real table and a speed dial directory and checks
 * which addresses and slots appear, with the identifiers and images they carry.
 */
#include "addressbook/address_list_rows.h"

#include <gtest/gtest.h>

#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

// The digits are derived from the number here because column 1 compares them and not the shown
// text. A speed dial of -1 stands for none.
AddressListRow AddressRow(const std::string& designation, const std::string& number,
                          int speedDial = -1) {
  AddressListRow row;
  row.itemData = 1;
  row.text = row.sortText = designation;
  row.number = number;
  row.digits.clear();
  for (char c : number) {
    if (c >= '0' && c <= '9') row.digits += c;
  }
  row.speedDial = speedDial;
  return row;
}

// Uses the real row builder, so the comparison sees the sort text and speed dial number that the
// list itself would use.
AddressListRow SpeedDialRow(int slot, const std::string& number) {
  SpeedDialDirectory directory;
  directory.SetNumber(slot, number);
  return AddressListRows::ForSpeedDial(slot, directory);
}

// Each column's comparison: a before b (negative), equal (0), after (positive).
struct CompareCase {
  const char* name;
  AddressListRow a, b;
  int column;
  int expected;
};

class AddressListCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(AddressListCompare, OrdersAscending) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(AddressListRows::Compare(c.a, c.b, c.column), c.expected);
  // Swapping the rows must flip the sign, which a consistent sort needs.
  EXPECT_EQ(AddressListRows::Compare(c.b, c.a, c.column), -c.expected);
}

// Speed dial numbers are the slot plus 50: slot 3 counts as 53 and follows an address with 52, so
// "RowsMixByNumber" expects 1. Slots 7 and 12 compare as "#57" and "#62".
INSTANTIATE_TEST_SUITE_P(
    Columns, AddressListCompare,
    ::testing::Values(
        // Column 0: bytes, so capitals before small letters and accents last.
        CompareCase{"NameBytes", AddressRow("Bea", ""), AddressRow("ana", ""), 0, -1},
        CompareCase{"NameEqual", AddressRow("Ana", "1"), AddressRow("Ana", "2"), 0, 0},
        CompareCase{"NameAccentAfterZ", AddressRow("Zoe", ""), AddressRow("Álvaro", ""), 0, -1},
        CompareCase{"NamePrefixFirst", AddressRow("Ana", ""), AddressRow("Ana B", ""), 0, -1},
        // A speed dial row compares by "Marcación abreviada #57".
        CompareCase{"SpeedDialRowsByTheirCode", SpeedDialRow(7, "1"), SpeedDialRow(12, "1"), 0, -1},
        CompareCase{"SpeedDialRowAfterCapitalM", AddressRow("Ma", ""), SpeedDialRow(0, "1"), 0, -1},
        // Column 1: the digits alone.
        CompareCase{"NumberDigitsOnly", AddressRow("x", "030 12"), AddressRow("y", "0301-3"), 1,
                    -1},
        CompareCase{"NumberSameDigits", AddressRow("x", "(030) 12"), AddressRow("y", "03012"), 1,
                    0},
        CompareCase{"NumberAsText", AddressRow("x", "9"), AddressRow("y", "10"), 1, 1},
        CompareCase{"NumberEmptyFirst", AddressRow("x", ""), AddressRow("y", "0"), 1, -1},
        // Column 2: numbers, none counting as 99.
        CompareCase{"SpeedDialNumbers", AddressRow("x", "", 51), AddressRow("y", "", 89), 2, -1},
        CompareCase{"NoSpeedDialLast", AddressRow("x", "", 89), AddressRow("y", ""), 2, -1},
        CompareCase{"RowsMixByNumber", SpeedDialRow(3, "1"), AddressRow("y", "", 52), 2, 1},
        CompareCase{"BothWithoutSpeedDial", AddressRow("x", ""), AddressRow("y", ""), 2, 0},
        // Another column: equal.
        CompareCase{"OtherColumn", AddressRow("a", "1", 50), AddressRow("b", "2", 51), 3, 0},
        // The order as rows are added: the shown texts without regard to case.
        CompareCase{"AddedOrder", AddressRow("ana", ""), AddressRow("Bea", ""), -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressListRowsBuild, ShowsAddressesWithANumberAndTheSlotsNoAddressShows) {
  test::TempFolder folder;
  AddressTable table;
  ASSERT_TRUE(table.Open(folder.Path() + "/Lumoadr.dbf"));
  auto add = [&](const std::string& designation, const std::string& telephone) {
    AddressRecord record;
    record[AddressRecord::kDesignation] = designation;
    record[AddressRecord::kTelephone] = telephone;
    ASSERT_EQ(table.Append(record), AddressTable::kStored);
  };
  add("Carla", "0301111");
  add("Ana", "030 1111");  // the same digits: the same speed dial
  add("Sin número", "");
  add("Bea", "0302222");
  // Record numbers follow the order of appending, so Bea is record 4.
  ASSERT_TRUE(table.Delete(4));  // Bea carries the delete mark
  SpeedDialDirectory directory;
  directory.SetNumber(0, "0301111");
  directory.SetNumber(7, "0407777");
  const std::vector<AddressListRow> rows = AddressListRows::Build(table, directory);
  // Three addresses have a number, the marked one among them. Slot 7 adds a fourth row, while slot
  // 0 is already shown by Ana and Carla.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "Ana");
  EXPECT_EQ(rows[0].speedDial, 50);
  EXPECT_EQ(rows[0].Image(), 2);
  EXPECT_EQ(rows[1].text, "Bea");
  EXPECT_EQ(rows[1].Image(), 1);
  EXPECT_EQ(rows[2].text, "Carla");
  EXPECT_EQ(rows[2].speedDial, 50);
  // An address row carries its record number; Carla was appended first.
  EXPECT_EQ(rows[2].itemData, 1);
  EXPECT_EQ(rows[3].text, "Marcación abreviada 57");
  EXPECT_EQ(rows[3].sortText, "Marcación abreviada #57");
  EXPECT_EQ(rows[3].number, "0407777");
  // Slot 7 becomes -(7 + 1), a negative value that cannot be mistaken for a record number.
  EXPECT_EQ(rows[3].itemData, -8);
  EXPECT_EQ(rows[3].Image(), 3);
}

}  // namespace
}  // namespace lumo
