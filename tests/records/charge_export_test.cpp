#include "records/charge_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/charge_report.h"
#include "tests/records/charge_test_data.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

std::string Fixture(const std::string& name) {
  return test::ReadFile(std::string(LUMO_RECORDS_FIXTURES) + "/" + name);
}

// Four calls stored out of time order: two found by their telephone number
// (without and with the area code), one by a fax number, one in no address;
// two start in the same minute.
class ChargeExportTest : public ::testing::Test {
 protected:
  ChargeExportTest() {
    files_.Store(std::vector<test::Address>{{"Peña Muñoz", "030 / 123 45 67", ""},
                                            {"Oficina", "", "0891-22"},
                                            {"Bar \"El Sol\", Madrid", "030 7654", ""}});
    files_.Store({Call(0, LocalTime(1999, 3, 5, 9, 7), 10, 3725, "1234567"),
                  Call(3, LocalTime(1999, 1, 2, 18, 30), 3, 59, "089122"),
                  Call(0, LocalTime(1999, 3, 6, 10, 0), 2, 60, "0401112"),
                  Call(1, LocalTime(1999, 3, 6, 10, 0), 1, 125, "0307654")});
  }
  ChargeReport Report() {
    ChargeReportOptions options;
    options.now = LocalTime(2024, 6, 1, 12, 0);
    return BuildChargeReport(files_.charges, &files_.addresses, options);
  }

  test::ChargeFiles files_;
};

TEST_F(ChargeExportTest, FilesAreByteExactForEachSeparatorAndProfile) {
  using Profile = ChargeExportFormat::Profile;
  struct Case {
    const char* fixture;
    ChargeExportFormat format;
    bool countersKnown;
  };
  // Without the counters the file holds the calls only; with them (known
  // from then on) it ends with the "Varios" lines, one of them negative, and
  // the totals.
  const Case cases[] = {
      {"export_semicolon.txt", {Profile::kSeparatedText, ";", false}, false},
      // The decimal comma splits the prices in a spreadsheet; written unchanged.
      {"export_comma.txt", {Profile::kSeparatedText, ",", false}, false},
      // Another separator: its first character, in the file's code page.
      {"export_section_sign.txt", {Profile::kSeparatedText, "§x", false}, false},
      {"export_tab_counters.txt", {Profile::kSeparatedText, "\t", false}, true},
      // The separator does not apply to CSV.
      {"export_counters_bom.csv", {Profile::kCsv, ";", true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    if (c.countersKnown) files_.charges.SetCounters({15, 1, 0, 1});
    const ChargeReport report = Report();
    const std::string path = files_.dir / c.fixture;
    ASSERT_EQ(WriteChargeExport(path, report, c.format, {}, test::Euros()),
              ChargeExportResult::kWritten);
    const std::string expected = Fixture(c.fixture);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::ReadFile(path), expected);
    EXPECT_EQ(FormatChargeExport(report, c.format, test::Euros()), expected);
  }
}

TEST_F(ChargeExportTest, AnEmptyOtherSeparatorGivesTheTabAndCsvWithoutMarkStartsAtItsHead) {
  const ChargeReport report = Report();
  const std::string tab =
      FormatChargeExport(report, {ChargeExportFormat::Profile::kSeparatedText, "\t", false});
  EXPECT_EQ(FormatChargeExport(report, {ChargeExportFormat::Profile::kSeparatedText, "", false}),
            tab);
  const std::string csv =
      FormatChargeExport(report, {ChargeExportFormat::Profile::kCsv, ",", false});
  EXPECT_EQ(csv.rfind("Comienzo,Ext.,", 0), 0u);
}

TEST_F(ChargeExportTest, FilesThatCannotBeCreatedOrWrittenAreReported) {
  const ChargeReport report = Report();
  EXPECT_EQ(WriteChargeExport(files_.dir / "no/such/folder.txt", report, {}),
            ChargeExportResult::kCannotCreate);
  EXPECT_EQ(WriteChargeExport("/dev/full", report, {}), ChargeExportResult::kWriteFailed);

  std::vector<int> percents;
  ASSERT_EQ(WriteChargeExport(files_.dir / "out.txt", report, {},
                              [&](int percent) { percents.push_back(percent); }),
            ChargeExportResult::kWritten);
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));  // before each of the four calls
}

TEST_F(ChargeExportTest, ReportOverARangeTotalsItsOwnCalls) {
  files_.charges.SetCounters({15, 1, 0, 1});  // not used by these totals
  ChargeReportOptions options;
  options.totals = ChargeReportOptions::Totals::kReportedCalls;
  options.from = LocalTime(1999, 3, 1);
  options.to = LocalTime(1999, 3, 6, 10, 0);
  const ChargeReport report = BuildChargeReport(files_.charges, &files_.addresses, options);
  ASSERT_EQ(report.calls.size(), 3u);
  EXPECT_EQ(report.calls[0].name, "Peña Muñoz");
  EXPECT_TRUE(report.various.empty());
  ASSERT_EQ(report.totals.size(), 5u);  // four extensions and all of them
  EXPECT_EQ(report.totals[0].name, "2 Conversaciones registradas");
  EXPECT_EQ(report.totals[0].units, 12);
  EXPECT_EQ(report.totals[0].duration, 3785u);
  EXPECT_EQ(report.totals[3].units, 0);
  EXPECT_EQ(report.totals[4].extension, -1);
  EXPECT_EQ(report.totals[4].units, 13);
  EXPECT_EQ(report.totals[4].duration, 3910u);
  EXPECT_FALSE(report.totals[4].start.has_value());
}

}  // namespace
}  // namespace lumo
