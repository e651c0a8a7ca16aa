/*
 * Checks the charge list and the texts of its totals against small sets of stored calls, addresses
 * and unit counters. A test fills the files, has the list read from them, sorts it and compares
 * whole columns of display text; a test that changes the files afterwards reads them again. Where
 * an extension's counter differs from the units of its stored calls, a "Varios" row carries the
 * difference, counter minus stored. The row comparison and the formatting of totals are also
 * tested directly, without files.
 */
#include "records/charge_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/charge_totals.h"
#include "resources/string_table.h"
#include "tests/records/charge_test_data.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;

// Nothing reads this constant: it exists so that the registration runs during static
// initialisation, before the tests start. GoogleTest takes ownership of the environment and
// deletes it.
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

class ChargeListTest : public ::testing::Test {
 protected:
  // The fixed reading time makes the results repeatable, since "Varios" rows take it as their
  // start. Tests that look at row order call Sort on the result first.
  ChargeList Read() {
    return ChargeList::Read(files_.charges, &files_.addresses, LocalTime(2024, 6, 1, 12, 0), {},
                            test::Euros());
  }
  std::vector<std::string> Column(const ChargeList& list, ChargeColumn column) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Size(); ++i) texts.push_back(list.Text(i, column));
    return texts;
  }

  test::ChargeFiles files_;
};

TEST_F(ChargeListTest, RowsCarryTheRecordsTheirNamesAndTheListsTexts) {
  // The first address has a telephone number with separators, the second only a fax number. Lookup
  // has to ignore the spaces, slash and hyphen: "089122" must find "0891-22".
  files_.Store(std::vector<test::Address>{{"Peña Muñoz", "030 / 123 45 67", ""},
                                          {"Oficina", "", "0891-22"}});
  // The arguments are extension from 0, start, units, duration in seconds and number. The calls
  // are stored out of time order, so the sort below has work to do.
  files_.Store({Call(0, LocalTime(1999, 3, 5, 9, 7), 10, 3725, "1234567"),
                Call(3, LocalTime(1999, 1, 2, 18, 30), 3, 59, "089122"),
                Call(1, LocalTime(1999, 2, 1, 8, 0), 1, 5, "0401112"),
                Call(0, LocalTime(1999, 3, 6, 10, 0), 2, 60, "0301234567")});
  ChargeList list = Read();
  list.Sort(ChargeColumn::kStart);
  ASSERT_EQ(list.Size(), 4u);  // counters unknown: no "Varios" rows
  EXPECT_EQ(Column(list, ChargeColumn::kStart),
            (std::vector<std::string>{"02.01.1999 18:30", "01.02.1999 08:00", "05.03.1999 09:07",
                                      "06.03.1999 10:00"}));
  // Extensions count from 0 in the records and from 1 in the text, so the stored 3 reads "4".
  EXPECT_EQ(Column(list, ChargeColumn::kExtension), (std::vector<std::string>{"4", "2", "1", "1"}));
  // The number without the area code and the fax number both find their
  // address; a number of no address leaves the name empty.
  EXPECT_EQ(Column(list, ChargeColumn::kName),
            (std::vector<std::string>{"Oficina", "", "Peña Muñoz", "Peña Muñoz"}));
  EXPECT_EQ(Column(list, ChargeColumn::kDuration),
            (std::vector<std::string>{"00:00:59", "00:00:05", "01:02:05", "00:01:00"}));
  // Each price is units times 0,12: the first row's 3 units give 0,36. Amounts are padded on the
  // left to six characters.
  EXPECT_EQ(Column(list, ChargeColumn::kPrice),
            (std::vector<std::string>{"  0,36 €", "  0,12 €", "  1,20 €", "  0,24 €"}));
  EXPECT_EQ(list.Text(0, ChargeColumn::kNumber), "089122");
  EXPECT_EQ(list.Sums().calls, (std::array<std::uint64_t, 4>{2, 1, 0, 1}));
  // Extension 0 has two calls, 3725 + 60 = 3785 seconds; with 5 and 59 from the others the total
  // is 3849.
  EXPECT_EQ(list.Sums().duration, (std::array<std::uint64_t, 4>{3785, 5, 0, 59}));
  EXPECT_EQ(list.Sums().allDuration, 3849u);
}

TEST_F(ChargeListTest, VariosRowsShowTheUnitsNoStoredCallAccountsFor) {
  // No calls are stored yet, so the full counts 5 and 2 are unaccounted for. Extensions whose
  // difference is 0 get no row.
  files_.charges.SetCounters({5, 0, 0, 2});
  ChargeList list = Read();
  list.Sort(ChargeColumn::kStart);
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(Column(list, ChargeColumn::kExtension), (std::vector<std::string>{"4", "1"}));
  EXPECT_EQ(Column(list, ChargeColumn::kNumber), (std::vector<std::string>{"Varios", "Varios"}));
  EXPECT_EQ(Column(list, ChargeColumn::kUnits), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(Column(list, ChargeColumn::kName), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Column(list, ChargeColumn::kDuration), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(list.Text(0, ChargeColumn::kStart), "01.06.2024 12:00");

  // More stored units than counted: the row carries the negative difference.
  files_.Store({Call(0, LocalTime(2024, 5, 1), 60, 100, "0301"),
                Call(3, LocalTime(2024, 5, 2), 2, 100, "0302")});
  // Extension 0 gives 40 - 60 = -20 units, priced at -2,40. Extension 3 gives 2 - 2 = 0 and
  // therefore no row, leaving two calls and one "Varios" row.
  files_.charges.SetCounters({40, 0, 0, 2});
  list = Read();
  list.Sort(ChargeColumn::kStart);
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_TRUE(list.Row(2).IsVarious());
  // The id is the negated extension number counted from 1, so extension 0 has -1 and extension 3
  // has -4.
  EXPECT_EQ(list.Row(2).id, -1);
  EXPECT_EQ(list.Text(2, ChargeColumn::kUnits), "-20");
  EXPECT_EQ(list.Text(2, ChargeColumn::kPrice), " -2,40 €");
}

// Sorting by each column: calls by the column's value, "Varios" rows last.
TEST_F(ChargeListTest, SortingByEachColumnKeepsTheVariosRowsLast) {
  files_.Store(std::vector<test::Address>{{"Zapata", "0301", ""}, {"Álvarez", "0302", ""}});
  files_.Store({Call(2, LocalTime(2024, 3, 1), 7, 30, "0301"),
                Call(0, LocalTime(2024, 1, 1), 9, 10, "0302"),
                Call(1, LocalTime(2024, 2, 1), 1, 20, "099")});
  // The differences are 9 - 9, 5 - 1, 7 - 7 and 1 - 0, so only the second and fourth extensions
  // keep unexplained units, 4 and 1.
  files_.charges.SetCounters({9, 5, 7, 1});  // "Varios" for extensions 2 and 4
  ChargeList list = Read();
  struct Case {
    ChargeColumn column;
    std::vector<std::string> numbers;  // the number column after sorting
  };
  // Names compare byte by byte: the empty name first, "Á" (C3 81) after "Z".
  const Case cases[] = {
      {ChargeColumn::kStart, {"0302", "099", "0301", "Varios", "Varios"}},
      {ChargeColumn::kExtension, {"0302", "099", "0301", "Varios", "Varios"}},
      {ChargeColumn::kNumber, {"0301", "0302", "099", "Varios", "Varios"}},
      {ChargeColumn::kName, {"099", "0301", "0302", "Varios", "Varios"}},
      {ChargeColumn::kDuration, {"0302", "099", "0301", "Varios", "Varios"}},
      {ChargeColumn::kUnits, {"099", "0301", "0302", "Varios", "Varios"}},
      {ChargeColumn::kPrice, {"099", "0301", "0302", "Varios", "Varios"}},
  };
  // The same list is sorted again for each case, so every sort starts from the order the previous
  // one left.
  for (const Case& c : cases) {
    list.Sort(c.column);
    EXPECT_EQ(Column(list, ChargeColumn::kNumber), c.numbers) << static_cast<int>(c.column);
    // Among themselves the "Varios" rows stand by id: extension 4 before 2.
    EXPECT_EQ(list.Text(3, ChargeColumn::kExtension), "4");
    EXPECT_EQ(list.Text(4, ChargeColumn::kExtension), "2");
  }
}

// Names enter the comparison as a rank, not as text. There is no separate argument for "Varios"
// rows: the tests give those a negative id.
ChargeListRow RowOf(long id, std::time_t start, int extension, const std::string& number,
                    std::uint32_t nameRank, std::uint32_t duration, std::int64_t units) {
  ChargeListRow row;
  row.id = id;
  row.start = start;
  row.extension = extension;
  row.number = number;
  row.nameRank = nameRank;
  row.duration = duration;
  row.units = units;
  return row;
}

TEST(CompareChargeRowsTest, EachColumnComparesItsOwnValue) {
  // The values pull in different directions: this row is earlier and shorter but has the higher
  // extension, name rank and units. A comparison that used the wrong column would often give the
  // wrong sign.
  const ChargeListRow early = RowOf(7, 1000, 3, "9", 2, 10, 50);
  const ChargeListRow late = RowOf(2, 2000, 0, "10", 1, 20, 5);
  // Start 0 and units of -3 would put this row before the calls if its values counted. It must
  // come after them all the same.
  const ChargeListRow various1 = RowOf(-1, 0, 0, "", 0, 0, -3);
  const ChargeListRow various4 = RowOf(-4, 0, 3, "", 0, 0, 99);
  struct Case {
    ChargeColumn column;
    int earlyAgainstLate;  // the sign of CompareChargeRows(early, late)
  };
  const Case cases[] = {
      {ChargeColumn::kStart, -1}, {ChargeColumn::kExtension, 1},
      {ChargeColumn::kNumber, 1},  // byte by byte: "9" after "10"
      {ChargeColumn::kName, 1},   {ChargeColumn::kDuration, -1},
      {ChargeColumn::kUnits, 1},  {ChargeColumn::kPrice, 1},
  };
  // Only the sign of the result matters, so any positive value becomes 1 and any negative one -1.
  auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    EXPECT_EQ(sign(CompareChargeRows(early, late, c.column)), c.earlyAgainstLate);
    // Swapping the rows must flip the sign, and a row must equal itself; a sort needs both to give
    // a consistent order.
    EXPECT_EQ(sign(CompareChargeRows(late, early, c.column)), -c.earlyAgainstLate);
    EXPECT_EQ(CompareChargeRows(early, early, c.column), 0);
    // "Varios" rows after every call, among themselves by id whatever the column.
    EXPECT_GT(CompareChargeRows(various1, early, c.column), 0);
    EXPECT_LT(CompareChargeRows(late, various4, c.column), 0);
    EXPECT_LT(CompareChargeRows(various4, various1, c.column), 0);
  }
}

TEST(ChargeTotalsTest, CountersPricesAndDurationsPerExtensionAndInAll) {
  // The overall duration is passed in, not added up by the call: 3725 + 0 + 59 + 360000 = 363784
  // seconds. Hours run past 24 without turning into days, giving 101:03:04.
  const ChargeTotalsText totals =
      FormatChargeTotals(std::array<std::uint32_t, 4>{100, 0, 7, 2}, {3725, 0, 59, 360000}, 363784,
                         0.12f, test::Euros());
  // Each text has one line per extension, a blank line and the sum, here 100 + 0 + 7 + 2 = 109.
  EXPECT_EQ(totals.units, "100\n0\n7\n2\n\n109");
  EXPECT_EQ(totals.price, " 12,00 €\n  0,00 €\n  0,84 €\n  0,24 €\n\n 13,08 €");
  EXPECT_EQ(totals.duration, "01:02:05\n00:00:00\n00:00:59\n100:00:00\n\n101:03:04");

  const std::string unavailable = LoadString(StringId::kChargeCountersUnavailable);
  EXPECT_EQ(unavailable, "\n\no disponible  ");
  // Missing counters replace all three texts, the duration included, although durations are passed
  // in separately.
  EXPECT_EQ(FormatChargeTotals(std::nullopt, {}, 0, 0.12f, test::Euros()),
            (ChargeTotalsText{unavailable, unavailable, unavailable}));

  // This form takes units alone, so the duration text stays empty. Prices follow the given rate: 3
  // units at 0.5 make 1,50.
  const ChargeTotalsText months = FormatUnitTotals({3, 0, 0, 1}, 0.5f, test::Euros());
  EXPECT_EQ(months.units, "3\n0\n0\n1\n\n4");
  EXPECT_EQ(months.price, "  1,50 €\n  0,00 €\n  0,00 €\n  0,50 €\n\n  2,00 €");
  EXPECT_EQ(months.duration, "");
}

}  // namespace
}  // namespace lumo
