#include "records/charge_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "records/charge_chart.h"

namespace lumo {
namespace {

// Counts of a device whose current month is March 2024: block month m holds
// the last month m before March 2024 (months 3..12 of 2023, 1 and 2 of 2024).
ChargeCounters MarchCounters() {
  ChargeCounters counters;
  counters.month = 3;
  counters.year = 2024;
  counters.monthly[0] = {10, 0, 0, 0};   // March 2024 so far
  counters.monthly[1] = {0, 0, 0, 0};    // January 2024: no calls
  counters.monthly[2] = {20, 20, 0, 0};  // February 2024
  counters.monthly[3] = {80, 0, 0, 0};   // March 2023, the largest month
  counters.monthly[7] = {0, 0, 1, 0};    // July 2023
  counters.monthly[12] = {5, 5, 5, 5};   // December 2023
  return counters;
}

TEST(ChargeStatisticsTest, ThirteenMonthsNewestFirstWithTheirYears) {
  const ChargeStatistics statistics(MarchCounters());
  ASSERT_TRUE(statistics.HasData());
  std::vector<std::string> labels;
  for (const auto& row : statistics.Rows()) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Marzo 2024", "Febrero 2024", "Enero 2024", "Diciembre 2023",
                        "Noviembre 2023", "Octubre 2023", "Septiembre 2023", "Agosto 2023",
                        "Julio 2023", "Junio 2023", "Mayo 2023", "Abril 2023", "Marzo 2023"}));
  const auto& rows = statistics.Rows();
  EXPECT_EQ(rows[0].counts, (ExtensionValues{10, 0, 0, 0}));  // the current month's counts
  EXPECT_EQ(rows[1].counts, (ExtensionValues{20, 20, 0, 0}));
  EXPECT_EQ(rows[1].total, 40u);
  EXPECT_EQ(rows[12].total, 80u);
  // Selecting January and February passes their sums per extension.
  EXPECT_EQ(statistics.SumOfRows({1, 2}), (std::array<std::uint64_t, 4>{20, 20, 0, 0}));
  EXPECT_EQ(statistics.SumOfRows({0, 3, 99}), (std::array<std::uint64_t, 4>{15, 5, 5, 5}));
  EXPECT_EQ(statistics.SumOfRows({}), (std::array<std::uint64_t, 4>{}));
}

TEST(ChargeStatisticsTest, WithoutCountersOnlyTheNotice) {
  const ChargeStatistics statistics;
  EXPECT_FALSE(statistics.HasData());
  ASSERT_EQ(statistics.Rows().size(), 7u);
  EXPECT_EQ(statistics.Rows()[0].label, "");
  EXPECT_EQ(statistics.Rows()[6].label, "No hay información disponible");
  EXPECT_EQ(statistics.SumOfRows({6}), (std::array<std::uint64_t, 4>{}));
}

// A 390 x 200 area, a font 10 pixels high with 6 pixels per character:
// vertical axis at x 47 (width of "0000.00" + 5) from y 5, horizontal axis at
// y 185 to x 385; usable height 170, marks every 13 pixels, columns of 26.
class ChargeChartTest : public ::testing::Test {
 protected:
  static constexpr int kAxisX = 47;
  static constexpr int kAxisY = 185;
  static constexpr int kUsable = 170;
  static constexpr int kColumn = 26;

  ChargeChart LayOut(const ChargeStatistics& statistics) {
    ChartTextMetrics metrics;
    metrics.height = 10;
    metrics.width = [](std::string_view text) { return static_cast<int>(6 * text.size()); };
    return LayOutChargeChart({0, 0, 390, 200}, metrics, statistics, 0.12f, "€");
  }
  static std::vector<const ChartLine*> LinesOf(const ChargeChart& chart, ChartColour colour) {
    std::vector<const ChartLine*> lines;
    for (const ChartLine& line : chart.lines) {
      if (line.colour == colour) lines.push_back(&line);
    }
    return lines;
  }
  // The month letters below the axis, with their colours.
  static std::string Letters(const ChargeChart& chart, ChartColour colour) {
    std::string letters;
    for (const ChartText& text : chart.texts) {
      if (text.box.top > kAxisY) letters += text.colour == colour ? text.text : "-";
    }
    return letters;
  }
};

TEST_F(ChargeChartTest, BarsStandOnTheAxisWithHeightsProportionalToTheMonthsSums) {
  const ChargeChart chart = LayOut(ChargeStatistics(MarchCounters()));
  struct Bar {
    int column;
    std::uint64_t units;
    ChartColour colour;
  };
  // Columns from March 2023 (0) to March 2024 (12); empty months get no bar.
  const std::vector<Bar> expected = {{0, 80, kPreviousYearColour},
                                     {4, 1, kPreviousYearColour},
                                     {9, 20, kPreviousYearColour},
                                     {11, 40, kCurrentYearColour},
                                     {12, 10, kCurrentYearColour}};
  ASSERT_EQ(chart.bars.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ChartBar& bar = chart.bars[i];
    SCOPED_TRACE(expected[i].column);
    EXPECT_EQ(bar.column, expected[i].column);
    EXPECT_EQ(bar.rect.Bottom(), kAxisY);
    EXPECT_NEAR(bar.rect.height, expected[i].units * kUsable / 80.0, 0.5);
    EXPECT_GE(bar.rect.left, kAxisX + expected[i].column * kColumn);
    EXPECT_LE(bar.rect.Right(), kAxisX + (expected[i].column + 1) * kColumn);
    EXPECT_GT(bar.rect.width, kColumn / 2);
    EXPECT_EQ(bar.colour, expected[i].colour);
  }
  EXPECT_EQ(Letters(chart, kPreviousYearColour), "MAMJJASOND---");
  EXPECT_EQ(Letters(chart, kCurrentYearColour), "----------EFM");
}

TEST_F(ChargeChartTest, AxesMarksYearLineAndYears) {
  const ChargeChart chart = LayOut(ChargeStatistics(MarchCounters()));
  const auto black = LinesOf(chart, kChartAxisColour);
  ASSERT_EQ(black.size(), 2u + 13u);  // the axes and a tick per mark
  EXPECT_EQ((std::vector<int>{black[0]->x1, black[0]->y1, black[0]->x2, black[0]->y2}),
            (std::vector<int>{kAxisX, 5, kAxisX, kAxisY}));
  EXPECT_EQ((std::vector<int>{black[1]->x1, black[1]->y1, black[1]->x2, black[1]->y2}),
            (std::vector<int>{kAxisX, kAxisY, 385, kAxisY}));
  EXPECT_EQ(black[2]->y1, kAxisY - 13);
  EXPECT_EQ(black.back()->y1, kAxisY - 13 * 13);

  const auto grey = LinesOf(chart, kYearLineColour);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ((std::vector<int>{grey[0]->x1, grey[0]->y1, grey[0]->x2, grey[0]->y2}),
            (std::vector<int>{kAxisX, kAxisY - 13, 385, kAxisY - 13}));
  // Between December (column 9) and January (column 10).
  const int lineX = kAxisX + 10 * kColumn;
  EXPECT_EQ((std::vector<int>{grey[1]->x1, grey[1]->y1, grey[1]->x2, grey[1]->y2}),
            (std::vector<int>{lineX, kAxisY - 13, lineX, kAxisY}));

  auto textOf = [&](const std::string& text) -> const ChartText* {
    for (const ChartText& t : chart.texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  };
  // The largest amount is 80 units x 0.12 = 9.60 at the top mark.
  ASSERT_NE(textOf("  9.60"), nullptr);
  EXPECT_EQ(textOf("  9.60")->align, ChartTextAlign::kRight);
  EXPECT_LT(textOf("  9.60")->box.Right(), kAxisX);
  ASSERT_NE(textOf("  0.74"), nullptr);  // the first mark: 9.60 / 13
  ASSERT_NE(textOf("€"), nullptr);
  const ChartText* previous = textOf("2023");
  const ChartText* current = textOf("2024");
  ASSERT_TRUE(previous && current);
  EXPECT_EQ(previous->colour, kPreviousYearColour);
  EXPECT_EQ(current->colour, kCurrentYearColour);
  EXPECT_EQ(previous->box.Right(), lineX);
  EXPECT_EQ(current->box.left, lineX);
}

TEST_F(ChargeChartTest, TheYearLineFollowsTheCurrentMonth) {
  struct Case {
    unsigned month;
    int januaryColumn;
    const char* previousYear;  // letters in the previous year's colour
  };
  // January: the twelve columns before the current one are all of last year;
  // December: only the first column is.
  const Case cases[] = {{1, 12, "EFMAMJJASOND-"}, {12, 1, "D------------"}};
  for (const Case& c : cases) {
    ChargeCounters counters = MarchCounters();
    counters.month = c.month;
    const ChargeChart chart = LayOut(ChargeStatistics(counters));
    const auto grey = LinesOf(chart, kYearLineColour);
    ASSERT_EQ(grey.size(), 2u);
    EXPECT_EQ(grey[1]->x1, kAxisX + c.januaryColumn * kColumn) << c.month;
    EXPECT_EQ(Letters(chart, kPreviousYearColour), c.previousYear);
  }
}

TEST_F(ChargeChartTest, NoUnitsGiveNoMarksAndNoBarsAndNoDataOnlyTheAxes) {
  ChargeCounters empty;
  empty.month = 6;
  empty.year = 2024;
  const ChargeChart flat = LayOut(ChargeStatistics(empty));
  EXPECT_TRUE(flat.bars.empty());
  EXPECT_EQ(LinesOf(flat, kChartAxisColour).size(), 2u);
  EXPECT_EQ(LinesOf(flat, kYearLineColour).size(), 2u);

  const ChargeChart none = LayOut(ChargeStatistics());
  EXPECT_EQ(none.lines.size(), 2u);
  EXPECT_TRUE(none.bars.empty());
  EXPECT_TRUE(none.texts.empty());
}

}  // namespace
}  // namespace lumo
