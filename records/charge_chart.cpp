/*
 * Turns a year of charge statistics into lines, bars and text boxes in pixel coordinates, without
 * painting anything. LayOutChargeChart reserves room for the labels and adds both axes, then stops
 * if there are no statistics. Otherwise the largest month sets the scale, and marks, columns and
 * the year line follow. The column helpers map a column to its calendar month, its statistics
 * block and its year, and must agree with one another.
 */
#include "records/charge_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "records/charge_statistics.h"
#include "records/charge_texts.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr int kColumns = 13;
constexpr int kGap = 5;       // pixels between the axes and the area's edges
constexpr int kTickHalf = 2;  // a value mark's tick reaches this far either side

// The calendar month column i (0..11) shows: from the current month a year
// ago up to last month; column 12 shows the current month.
int ColumnMonth(int column, int currentMonth) {
  // With March (3) as the current month, column 0 gives (3 + 0 - 1) % 12 + 1 = 3, column 9 gives
  // 12 and column 10 wraps round to 1.
  return column < 12 ? (currentMonth + column - 1) % 12 + 1 : currentMonth;
}

// The block month (0 current, 1..12) column i takes its units from.
int ColumnBlockMonth(int column, int currentMonth) {
  // Columns 0 and 12 show the same calendar month a year apart; block 0 keeps the current month's
  // units apart from those of a year ago.
  return column < 12 ? ColumnMonth(column, currentMonth) : 0;
}

bool InPreviousYear(int column, int currentMonth) {
  // In March, columns 0 to 9 (March to December) are last year's. Column 12 has the same month
  // number as column 0, so only its index tells them apart.
  return column < 12 && ColumnMonth(column, currentMonth) >= currentMonth;
}

}  // namespace

std::string FormatChartAmount(double amount) {
  // Room for the longest double in this format: a sign, 309 digits, the point and two decimals.
  char digits[400];
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2);
  std::string text(digits, r.ptr);
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text;
}

ChargeChart LayOutChargeChart(const ChartRect& area, const ChartTextMetrics& metrics,
                              const ChargeStatistics& statistics, float unitPrice,
                              const std::string& currencySymbol) {
  ChargeChart chart;
  const int textHeight = metrics.height;
  // The width function is called even when there is no data, so it must be set.
  const int axisX = area.left + metrics.width("0000.00") + kGap;
  const int axisTop = area.top + kGap;
  const int axisY = area.Bottom() - (textHeight + kGap);
  const int axisEnd = area.Right() - kGap;
  chart.lines.push_back({axisX, axisTop, axisX, axisY, kChartAxisColour});
  chart.lines.push_back({axisX, axisY, axisEnd, axisY, kChartAxisColour});
  if (!statistics.HasData()) return chart;

  const int current = statistics.CurrentMonth();
  std::uint64_t maxUnits = statistics.MonthTotal(0);
  for (int m = 1; m <= 12; ++m) maxUnits = std::max(maxUnits, statistics.MonthTotal(m));
  const double moneyMax = static_cast<double>(maxUnits) * static_cast<double>(unitPrice);

  chart.texts.push_back({{area.left, area.top, axisX - kTickHalf - 1 - area.left, textHeight},
                         ChartTextAlign::kRight,
                         kChartAxisColour,
                         currencySymbol});

  const int markStep = textHeight + 3;
  const int usable = axisY - axisTop - 10;
  // Text 12 pixels high puts marks 15 apart, so 100 usable pixels hold 6. In an area too low the
  // count is zero or less, and the loop that divides by it does not run.
  const int marks = markStep > 0 ? usable / markStep : 0;
  // Without any amount there is nothing to scale: no marks, no bars.
  if (moneyMax > 0) {
    for (int j = 1; j <= marks; ++j) {
      const int y = axisY - j * markStep;
      chart.lines.push_back({axisX - kTickHalf, y, axisX + kTickHalf, y, kChartAxisColour});
      chart.texts.push_back(
          {{area.left, y - textHeight / 2, axisX - kTickHalf - 1 - area.left, textHeight},
           ChartTextAlign::kRight,
           kChartAxisColour,
           FormatChartAmount(j * moneyMax / marks)});
    }
  }

  // Whole pixels only: 270 pixels give 13 columns of 20, and the 10 left over stay free at the
  // right end.
  const int columnWidth = std::max(0, axisEnd - axisX) / kColumns;
  const int barGap = columnWidth >= 6 ? columnWidth / 6 : 0;
  for (int i = 0; i < kColumns; ++i) {
    const int left = axisX + i * columnWidth;
    const ChartColour colour =
        InPreviousYear(i, current) ? kPreviousYearColour : kCurrentYearColour;
    const int month = ColumnMonth(i, current);
    chart.texts.push_back({{left, axisY + 3, columnWidth, textHeight},
                           ChartTextAlign::kCentre,
                           colour,
                           FirstCharacter(MonthName(month))});
    if (moneyMax <= 0) continue;
    const double amount = static_cast<double>(statistics.MonthTotal(ColumnBlockMonth(i, current))) *
                          static_cast<double>(unitPrice);
    // Half of the largest amount on 101 usable pixels is 50.5, rounded to 51. An amount under half
    // a pixel gets no bar.
    const int height = static_cast<int>(std::lround(amount / moneyMax * usable));
    if (height <= 0) continue;
    chart.bars.push_back(
        {{left + barGap, axisY - height, columnWidth - 2 * barGap, height}, colour, i});
  }

  // The year line: across the plot at the first mark's height, and down to
  // the axis between December and January.
  const int lineY = std::max(axisTop, axisY - markStep);
  // The first column of the current year: 13 - 3 = 10 in March, 12 in January.
  const int januaryColumn = kColumns - current;
  const int lineX = axisX + januaryColumn * columnWidth;
  const int plotEnd = axisX + kColumns * columnWidth;
  chart.lines.push_back({axisX, lineY, axisEnd, lineY, kYearLineColour});
  chart.lines.push_back({lineX, lineY, lineX, axisY, kYearLineColour});
  chart.texts.push_back({{axisX, area.top, lineX - axisX, textHeight},
                         ChartTextAlign::kCentre,
                         kPreviousYearColour,
                         std::to_string(statistics.CurrentYear() - 1)});
  chart.texts.push_back({{lineX, area.top, plotEnd - lineX, textHeight},
                         ChartTextAlign::kCentre,
                         kCurrentYearColour,
                         std::to_string(statistics.CurrentYear())});
  return chart;
}

}  // namespace lumo
