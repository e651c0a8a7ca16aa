/*
 * Runs a ChargeTable on a dBASE file in a scratch folder and checks what it did from several
 * sides: through its own reads and sums, through the raw bytes of the file, and through a second
 * opening with db::Table or xbase::IndexFile once the table is closed. Calls are stored first with
 * Append, so their record numbers follow the order of the list given. The expected times depend on
 * the zone that the global environment sets before the first test. The sort is compared with a
 * slow reference procedure, and the last test covers money texts under several locales.
 */
#include "records/charge_table.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/table.h"
#include "platform/xbase/index_file.h"
#include "records/charge_date.h"
#include "records/chronological_order.h"
#include "records/format_money.h"
#include "tests/database/table_files.h"
#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

using test::ReadFile;

// Central European time with its daylight saving rules, independent of the
// machine's zone files.
class CentralEuropeanTime : public ::testing::Environment {
 public:
  // Runs once, before the first test. Without tzset the C library could go on using the zone it
  // read earlier.
  void SetUp() override {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
};
// The initializer at namespace scope registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new CentralEuropeanTime);

// Turns wall clock values of the test zone into a time_t. Months count from 1 here and from 0 in
// tm, and tm's years count from 1900.
std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value lets mktime find out whether summer time applies. With 0, 1 July 23:59 would
  // be taken as winter time and come out an hour off.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

ChargeRecord Call(int extension, std::time_t start, unsigned units, unsigned duration = 60,
                  const std::string& number = "0301234") {
  ChargeRecord r;
  r.extension = extension;
  r.startTime = start;
  r.units = units;
  r.duration = duration;
  r.number = number;
  return r;
}

// GoogleTest builds a new fixture for each test, so record numbers start at 1 again. The order of
// the members matters: path_ needs dir_, table_ needs ui_, and on destruction the table goes
// before the folder that holds its file.
class ChargeTableTest : public ::testing::Test {
 protected:
  test::TempFolder dir_;
  std::string path_ = dir_ / "LumoCharge.dbf";
  test::RecordingUi ui_;
  ChargeTable table_{ui_.Services()};

  // Returns void because ASSERT_TRUE needs it. A failure ends this helper, not the test that
  // called it.
  void OpenWith(const std::vector<ChargeRecord>& calls) {
    ASSERT_TRUE(table_.Open(path_));
    for (const ChargeRecord& c : calls) ASSERT_TRUE(table_.Append(c));
  }
  // Walks the table by its date index and collects record numbers. Record numbers start at 1, so 0
  // can mark the end of the walk or an empty table.
  std::vector<long> IndexOrder() {
    std::vector<long> order;
    ChargeRecord r;
    for (long n = table_.First(r); n != 0; n = table_.Next(r)) order.push_back(n);
    return order;
  }
};

TEST_F(ChargeTableTest, OpeningAMissingFileCreatesTheTable) {
  ASSERT_TRUE(table_.Open(path_));
  EXPECT_FALSE(table_.Open(path_));  // open already
  EXPECT_EQ(table_.RecordCount(), 0);
  ChargeRecord r;
  EXPECT_EQ(table_.First(r), 0);
  // Closed first, so that the checks below see what reached the disk.
  ASSERT_TRUE(table_.Close());
  db::Context context;
  auto t = db::Table::Open(context, path_);
  ASSERT_NE(t, nullptr);
  // The 16 characters of DATUM hold a text such as "05/03/1999 09/07", and the single digit of
  // SLOT limits the extension to 0 to 9.
  struct Expected {
    const char* name;
    char type;
    int width;
  } fields[] = {{"DATUM", 'C', 16},
                {"SLOT", 'N', 1},
                {"NUMMER", 'C', 30},
                {"DAUER", 'N', 6},
                {"EINH", 'N', 6}};
  // Must stop the test on a mismatch, since the loop indexes five fields.
  ASSERT_EQ(t->Fields().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t->Fields()[i].Name(), fields[i].name);
    EXPECT_EQ(t->Fields()[i].Type(), fields[i].type);
    EXPECT_EQ(t->Fields()[i].Width(), fields[i].width);
    EXPECT_EQ(t->Fields()[i].Decimals(), 0);
  }
  xbase::IndexFile::Contents index;
  ASSERT_EQ(xbase::IndexFile::Read(dir_ / "LumoCharge.lumoidx", &index),
            xbase::IndexFile::Status::kOurs);
  EXPECT_EQ(index.tag.name, "T_DATE");
  EXPECT_EQ(index.tag.keyField, "DATUM");
  // Two calls may start in the same minute and then have equal keys.
  EXPECT_FALSE(index.tag.unique);
}

TEST_F(ChargeTableTest, CallIsStoredWithItsMinuteAndReadsBack) {
  const std::time_t start = LocalTime(1999, 3, 5, 9, 7) + 42;  // seconds are dropped
  ChargeRecord call = Call(2, start, 13, 754, "+34 91 555 12 34 ext. ñ");
  call.number += std::string(20, '9');  // 44 characters
  OpenWith({call});
  const std::string file = ReadFile(path_);
  // A dBASE header has 32 bytes, then 32 for each of the five fields and one end mark, so the
  // first record starts at byte 193.
  const std::size_t record = 32 + 5 * 32 + 1;
  // The leading blank is the mark of a record that is not deleted; the date text follows, and the
  // last digit is extension 2.
  EXPECT_EQ(file.substr(record, 1 + 16 + 1), " 05/03/1999 09/072");
  // The ñ takes two bytes in the UTF-8 string and one in the file. With 23 characters before the
  // nines, 7 of the 20 fit in the field. The literal is split because the hex escape would
  // otherwise swallow the digits after it.
  EXPECT_EQ(file.substr(record + 18, 30),
            "+34 91 555 12 34 ext. \xA4"
            "9999999");
  // Numbers are padded on the left to six places: the duration at offset 48, then the units at 54.
  EXPECT_EQ(file.substr(record + 48, 12), "   754    13");
  ChargeRecord back;
  ASSERT_TRUE(table_.Read(1, back));
  EXPECT_EQ(back.startTime, start - 42);
  EXPECT_EQ(back.extension, 2);
  EXPECT_EQ(back.units, 13u);
  EXPECT_EQ(back.duration, 754u);
  EXPECT_EQ(back.number, "+34 91 555 12 34 ext. ñ9999999");
  // A summer time minute reads back as the same minute.
  EXPECT_EQ(ParseChargeDate(FormatChargeDate(LocalTime(2024, 7, 1, 23, 59))),
            LocalTime(2024, 7, 1, 23, 59));
}

// The limits come from the field widths: neither 10 nor -1 fits one digit, and 1000000 needs seven
// places where 999999 needs six. A refused call must leave no record behind, so the count ends at
// 1.
TEST_F(ChargeTableTest, ValuesThatDoNotFitTheirFieldsAreRefused) {
  OpenWith({});
  EXPECT_FALSE(table_.Append(Call(10, LocalTime(2000, 1, 1, 0, 0), 1)));
  EXPECT_FALSE(table_.Append(Call(-1, LocalTime(2000, 1, 1, 0, 0), 1)));
  EXPECT_FALSE(table_.Append(Call(0, LocalTime(2000, 1, 1, 0, 0), 1000000)));
  EXPECT_TRUE(table_.Append(Call(0, LocalTime(2000, 1, 1, 0, 0), 999999, 65535)));
  EXPECT_EQ(table_.RecordCount(), 1);
}

// The index compares the date as text with the day in front, so 1 February, "01/02/2001", comes
// before 2 January, "02/01/2001". ChronologicalOrder has to compare the times themselves.
TEST_F(ChargeTableTest, IndexOrderFollowsTheDayAndChronologicalOrderTheTime) {
  const int year = 2001;
  OpenWith({Call(0, LocalTime(year, 1, 2, 10, 0), 1), Call(0, LocalTime(year, 2, 1, 10, 0), 1)});
  EXPECT_EQ(IndexOrder(), (std::vector<long>{2, 1}));  // "01/02" before "02/01"
  EXPECT_EQ(table_.ChronologicalOrder(), (std::vector<long>{1, 2}));
}

// Selection swaps record 3, an hour earlier, with record 1, which gives 3, 2, 1. The equal times
// of 2 and 1 are then left alone. A stable sort would give 3, 1, 2.
TEST_F(ChargeTableTest, EqualTimesComeOutAsTheSelectionProcedurePutsThem) {
  const std::time_t t = LocalTime(2002, 6, 1, 12, 30);
  OpenWith({Call(0, t, 1), Call(1, t, 2), Call(2, t - 3600, 3)});
  // Drops whatever was recorded during opening and appending, so that just the sort's progress is
  // checked.
  ui_.Clear();
  EXPECT_EQ(table_.ChronologicalOrder(), (std::vector<long>{3, 2, 1}));
  const auto progress = ui_.ProgressCalls();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().id, kProgressClose);
  // Leaves out the last call, which closes the display and carries no percentage to check.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_EQ(progress[i].id, ProgressTextId::kSortingCharges);
    EXPECT_GE(progress[i].percent, 0);
    EXPECT_LE(progress[i].percent, 100);
  }
}

// The procedure exactly as the charge list describes it, in n squared.
std::vector<long> SelectionOrder(std::vector<std::time_t> times) {
  std::vector<long> order(times.size());
  // Positions count from 1, like record numbers.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i + 1);
  // Written as p + 1 < size because size - 1 would wrap round for an empty list.
  for (std::size_t p = 0; p + 1 < times.size(); ++p) {
    std::size_t earliest = p;
    for (std::size_t q = p + 1; q < times.size(); ++q) {
      // The strict comparison keeps the first of several equal times; with <= the last would win
      // and the permutation would differ.
      if (times[q] < times[earliest]) earliest = q;
    }
    // Both lists are swapped in step, so order[i] keeps naming the original position of times[i].
    std::swap(times[p], times[earliest]);
    std::swap(order[p], order[earliest]);
  }
  return order;
}

TEST(ChronologicalPermutation, IsExactlyTheSelectionProceduresPermutation) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    // A few tables large enough for the sort by radix.
    const std::size_t n =
        round % 300 == 0 ? 1024 + random() % 1500 : random() % (round % 10 == 0 ? 300 : 40);
    // Mostly many equal times, sometimes nearly all different.
    const int distinct = 1 + static_cast<int>(random() % (round % 3 == 0 ? 400 : 6));
    std::vector<std::time_t> times(n);
    // Few distinct values give many ties, which is where a sort can depart from the selection
    // procedure.
    for (std::time_t& t : times) t = 1000000 + 60 * static_cast<std::time_t>(random() % distinct);
    if (round % 7 == 0) {
      // Times too far apart to share 64 bits with the position.
      const std::time_t far[] = {std::numeric_limits<std::time_t>::min(), -1, 0,
                                 std::numeric_limits<std::time_t>::max(),
                                 static_cast<std::time_t>(random()) << 32};
      // Rounds 0 and 2100 are multiples of both 300 and 7, so large tables get these extreme times
      // too.
      for (std::time_t& t : times) t = far[random() % std::size(far)];
    }
    std::vector<int> percents;
    ASSERT_EQ(ChronologicalPermutation(times, [&](int p) { percents.push_back(p); }),
              SelectionOrder(times))
        << "round " << round;
    // Percentages must rise strictly: no value is reported twice and none goes back.
    for (std::size_t i = 1; i < percents.size(); ++i) ASSERT_GT(percents[i], percents[i - 1]);
  }
}

// Extension -1 asks for the whole table: 25 + 35 + 7 + 1 = 68 units. Missing units are the
// device's counter less the stored sum, so extension 0 lacks 100 - 60 = 40, and that one
// difference is enough for a mismatch.
TEST_F(ChargeTableTest, TotalsCountersAndMissingUnitsPerExtension) {
  const std::time_t t = LocalTime(2003, 4, 5, 6, 7);
  OpenWith({Call(0, t, 25, 100), Call(0, t, 35, 200), Call(1, t, 7, 30), Call(3, t, 1, 5)});
  EXPECT_EQ(table_.CountCalls(0), 2);
  EXPECT_EQ(table_.CountCalls(2), 0);
  EXPECT_EQ(table_.SumUnits(0), 60u);
  EXPECT_EQ(table_.SumUnits(-1), 68u);
  EXPECT_EQ(table_.SumDuration(0), 300u);
  EXPECT_EQ(table_.SumDuration(-1), 335u);
  EXPECT_FALSE(table_.CountersKnown());
  table_.SetCounters({100, 7, 0, 1});
  EXPECT_TRUE(table_.CountersKnown());
  EXPECT_EQ(table_.MissingUnits(0), 40);
  EXPECT_EQ(table_.MissingUnits(1), 0);
  EXPECT_TRUE(table_.CountersMismatch());
  // Clearing the list: every record marked, then removed; the device counts from 0.
  ASSERT_TRUE(table_.DeleteAll());
  ASSERT_TRUE(table_.Pack());
  table_.SetCounters({0, 0, 0, 0});
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_EQ(table_.MissingUnits(0), 0);
  EXPECT_FALSE(table_.CountersMismatch());
  // A stored call the device did not count gives a negative difference.
  ASSERT_TRUE(table_.Append(Call(2, t, 5)));
  EXPECT_EQ(table_.MissingUnits(2), -5);
  table_.SetUnitPrice(0.12f);
  // The price is a float, so ten units come close to 1.2 without hitting it exactly.
  EXPECT_NEAR(table_.Amount(10), 1.2, 1e-6);
}

TEST_F(ChargeTableTest, ClosedTableGivesNothing) {
  ChargeRecord r;
  EXPECT_FALSE(table_.Append(Call(0, 0, 1)));
  EXPECT_EQ(table_.First(r), 0);
  EXPECT_EQ(table_.Next(r), 0);
  EXPECT_FALSE(table_.Read(1, r));
  EXPECT_FALSE(table_.DeleteAll());
  EXPECT_EQ(table_.SumUnits(-1), 0u);
  EXPECT_EQ(table_.CountCalls(0), 0);
  EXPECT_TRUE(table_.ChronologicalOrder().empty());
  // A file that is not a table does not open and is not replaced.
  test::WriteFile(path_, "not a table");
  // A missing file would be created here, but an existing one with other content must be left as
  // it is.
  EXPECT_FALSE(table_.Open(path_));
  EXPECT_EQ(ReadFile(path_), "not a table");
}

TEST_F(ChargeTableTest, UniqueDateIndexFromElsewhereIsBuiltAnewSoSameMinuteCallsFit) {
  OpenWith({});
  ASSERT_TRUE(table_.Close());
  {
    // The block closes this second table before table_ opens the same file.
    db::Context context;
    auto t = db::Table::Open(context, path_);
    // Same name and key field as the table's own index; just the unique flag differs. Left in
    // place, it would stand in the way of the second call of one minute.
    ASSERT_NE(t->CreateIndex({"T_DATE", "DATUM", "", true}), nullptr);
  }
  ASSERT_TRUE(table_.Open(path_));
  const std::time_t t = LocalTime(2004, 1, 1, 1, 1);
  EXPECT_TRUE(table_.Append(Call(0, t, 1)));
  EXPECT_TRUE(table_.Append(Call(1, t, 1)));
  EXPECT_EQ(IndexOrder(), (std::vector<long>{1, 2}));
}

// The file lacks SLOT, NUMMER and DAUER, so those values read as 0 or empty, and an append still
// succeeds without storing them.
TEST_F(ChargeTableTest, ForeignTableWithFewerFieldsAndOddValuesReadsSafely) {
  {
    db::Context context;
    std::vector<db::FieldInfo> fields = {
        {"DATUM", 'C', 16, 0, 0}, {"EINH", 'N', 6, 0, 0}, {"OTHER", 'C', 4, 0, 0}};
    auto t = db::Table::Create(context, path_, fields);
    ASSERT_NE(t, nullptr);
    t->AppendStart();
    t->FindField("DATUM")->AssignBytes("garbage!");
    // Units are unsigned, so -4 taken over unchanged would become a huge count and spoil the sum
    // checked at the end.
    t->FindField("EINH")->AssignBytes("    -4");
    t->FindField("OTHER")->AssignBytes("keep");
    ASSERT_EQ(t->Append(), db::kOk);
  }
  ASSERT_TRUE(table_.Open(path_));
  ChargeRecord r;
  ASSERT_TRUE(table_.Read(1, r));
  EXPECT_EQ(r.units, 0u);  // negative counts are taken as 0
  EXPECT_EQ(r.extension, 0);
  EXPECT_EQ(r.number, "");
  EXPECT_TRUE(table_.Append(Call(1, LocalTime(2005, 5, 5, 5, 5), 9)));
  ASSERT_TRUE(table_.Read(2, r));
  EXPECT_EQ(r.units, 9u);
  EXPECT_EQ(r.extension, 0);  // not in the file
  EXPECT_EQ(table_.SumUnits(-1), 9u);
}

// Amounts are rounded to two decimals and padded to six places: 1.2 gets two blanks, while
// 1234.567 becomes 1234,57 and simply runs longer, with no thousands separator. The C locale has
// no currency symbol, which leaves the blank at the end.
TEST(FormatMoney, UsesTheLocalesSeparatorAndCurrency) {
  struct Case {
    const char* locale;
    double amount;
    const char* text;
  } cases[] = {
      {"es_ES.UTF-8", 10 * 0.12f, "  1,20 €"},
      {"de_DE.UTF-8", 10 * 0.12f, "  1,20 €"},
      {"de_DE.UTF-8", 1234.567, "1234,57 €"},
      {"es_ES.UTF-8", -3.5, " -3,50 €"},
      {"C", 10 * 0.12f, "  1.20 "},
  };
  for (const Case& c : cases) {
    locale_t locale = ::newlocale(LC_ALL_MASK, c.locale, nullptr);
    // newlocale gives null for a locale the machine lacks. The case fails, but the others still
    // run.
    if (locale == nullptr) {
      ADD_FAILURE() << c.locale << " missing: run scripts/deps.sh's lumo_ensure_locales";
      continue;
    }
    EXPECT_EQ(FormatMoney(c.amount, MonetaryFormat::FromLocale(locale)), c.text) << c.locale;
    ::freelocale(locale);
  }
  // The current locale decides the plain call; the digits do not follow LC_NUMERIC.
  locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  ASSERT_NE(german, nullptr);
  // Switches the locale of this thread alone. The previous one must be back in force before german
  // is freed.
  locale_t previous = ::uselocale(german);
  EXPECT_EQ(FormatMoney(0.5), "  0,50 €");
  ::uselocale(previous);
  ::freelocale(german);
}

}  // namespace
}  // namespace lumo
