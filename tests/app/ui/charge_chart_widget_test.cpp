// The statistics' bar chart as the widget paints it, read back from the
// rendered image: the bars' heights against the months' sums, their colours
// by year, the grey year line, nothing for months without units, and the
// chart drawn anew at a new size.
#include "app/ui/charge_chart_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "records/charge_statistics.h"
#include "tests/app/ui/qt_test_environment.h"

namespace lumo {
namespace {

const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);

// Counts of the current month March 2024 (block month 0) and of the block
// months given, each on extension 1 and 2 alike; all others 0.
ChargeStatistics InMarch2024(std::uint32_t current,
                             std::vector<std::pair<int, std::uint32_t>> months) {
  ChargeCounters counters;
  counters.month = 3;
  counters.year = 2024;
  counters.monthly[0] = {current / 2, current - current / 2, 0, 0};
  for (auto [month, sum] : months) {
    counters.monthly[static_cast<std::size_t>(month)] = {sum / 2, sum - sum / 2, 0, 0};
  }
  return ChargeStatistics(counters);
}

struct BarRun {
  int left;
  int right;  // inclusive
  QColor colour;
};

class ChargeChartImage {
 public:
  explicit ChargeChartImage(QImage image) : image_(std::move(image)) {
    // The horizontal axis: the row with the longest black run.
    int best = 0;
    for (int y = 0; y < image_.height(); ++y) {
      const int black = CountInRow(y, Qt::black);
      if (black > best) best = black, axisY_ = y;
    }
  }

  int AxisY() const { return axisY_; }
  QColor At(int x, int y) const { return image_.pixelColor(x, y); }
  int CountInRow(int y, const QColor& colour) const {
    int n = 0;
    for (int x = 0; x < image_.width(); ++x) n += At(x, y) == colour;
    return n;
  }
  // The runs of bar colours right above the axis, left to right.
  std::vector<BarRun> Bars() const {
    std::vector<BarRun> runs;
    const int y = axisY_ - 1;
    for (int x = 0; x < image_.width(); ++x) {
      const QColor c = At(x, y);
      if (c != kGreen && c != kBlue) continue;
      if (!runs.empty() && runs.back().right == x - 1 && runs.back().colour == c) {
        runs.back().right = x;
      } else {
        runs.push_back({x, x, c});
      }
    }
    return runs;
  }
  // From the axis up to the highest pixel of the bar's colour in its middle
  // (the grey line crosses the bars).
  int Height(const BarRun& bar) const {
    const int x = (bar.left + bar.right) / 2;
    int top = axisY_;
    for (int y = axisY_ - 1; y >= 0; --y) {
      if (At(x, y) == bar.colour) top = y;
    }
    return axisY_ - top;
  }
  // The grey year line: its horizontal row and its vertical column.
  int GreyRow() const {
    for (int y = 0; y < image_.height(); ++y) {
      if (CountInRow(y, kGrey) > image_.width() / 2) return y;
    }
    return -1;
  }
  int GreyColumnFrom(int row) const {
    for (int x = 0; x < image_.width(); ++x) {
      bool down = true;
      for (int y = row; y < axisY_; ++y) down = down && At(x, y) == kGrey;
      if (down) return x;
    }
    return -1;
  }
  // Pixels of mostly one hue below the axis (the month letters), left or
  // right of x.
  int LetterPixels(bool blue, int fromX, int toX) const {
    int n = 0;
    for (int y = axisY_ + 2; y < image_.height(); ++y) {
      for (int x = fromX; x < toX; ++x) {
        const QColor c = At(x, y);
        n += blue ? (c.blue() > 150 && c.red() < 120 && c.green() < 120)
                  : (c.green() > 70 && c.red() < 90 && c.blue() < 90);
      }
    }
    return n;
  }

 private:
  QImage image_;
  int axisY_ = -1;
};

QImage Render(const ChargeStatistics* statistics, QSize size) {
  ChargeChartWidget chart;
  chart.setAttribute(Qt::WA_StyledBackground);
  chart.setStyleSheet(QStringLiteral("background: white"));
  chart.SetStatistics(statistics, 0.12f, "€");
  chart.resize(size);
  return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ChargeChartWidgetTest, BarsProportionalToTheMonthsSumsColouredByYearWithTheGreyYearLine) {
  // April, June and December 2023; January 2024; February 2024 without
  // units; March 2024 (the current month).
  const ChargeStatistics statistics = InMarch2024(30, {{4, 40}, {6, 20}, {12, 80}, {1, 60}});
  const ChargeChartImage image(Render(&statistics, QSize(420, 240)));
  ASSERT_GT(image.AxisY(), 0);

  const std::vector<BarRun> bars = image.Bars();
  ASSERT_EQ(bars.size(), 5u);  // nothing for the nine months without units
  const std::vector<QColor> colours = {kGreen, kGreen, kGreen, kBlue, kBlue};
  const std::vector<int> sums = {40, 20, 80, 60, 30};
  const int tallest = image.Height(bars[2]);
  ASSERT_GT(tallest, 100);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].colour, colours[i]) << i;
    EXPECT_NEAR(image.Height(bars[i]), tallest * sums[i] / 80.0, 1.0) << i;
  }
  // Equal columns: June lies two columns right of April, February's empty
  // column between January and March.
  const int column = (bars[1].left - bars[0].left) / 2;
  EXPECT_NEAR(bars[2].left - bars[1].left, 6 * column, 6);
  EXPECT_NEAR(bars[4].left - bars[3].left, 2 * column, 2);

  // The grey line across the plot at the first mark, and down to the axis
  // between December and January.
  const int greyRow = image.GreyRow();
  ASSERT_GT(greyRow, 0);
  EXPECT_LT(greyRow, image.AxisY());
  const int greyColumn = image.GreyColumnFrom(greyRow + 1);
  ASSERT_GT(greyColumn, 0);
  EXPECT_GT(greyColumn, bars[2].right);
  EXPECT_LT(greyColumn, bars[3].left);
  // The month letters: green before the line, blue after it.
  EXPECT_GT(image.LetterPixels(false, 0, greyColumn), 20);
  EXPECT_EQ(image.LetterPixels(true, 0, greyColumn), 0);
  EXPECT_GT(image.LetterPixels(true, greyColumn, 420), 10);
}

TEST(ChargeChartWidgetTest, WithoutUnitsOrDataOnlyTheAxesAndNoBars) {
  const ChargeStatistics noUnits = InMarch2024(0, {});
  const ChargeStatistics noData;
  for (const ChargeStatistics* statistics :
       {&noUnits, &noData, static_cast<const ChargeStatistics*>(nullptr)}) {
    const ChargeChartImage image(Render(statistics, QSize(420, 240)));
    EXPECT_GT(image.CountInRow(image.AxisY(), Qt::black), 300);
    EXPECT_TRUE(image.Bars().empty());
    if (statistics == &noUnits) {
      EXPECT_GT(image.GreyRow(), 0);  // the year line still parts the years
    } else {
      EXPECT_EQ(image.GreyRow(), -1);
    }
  }
}

TEST(ChargeChartWidgetTest, AResizedChartIsDrawnAnewAtItsSize) {
  const ChargeStatistics statistics = InMarch2024(30, {{12, 80}});
  ChargeChartWidget chart;
  chart.SetStatistics(&statistics, 0.12f, "€");
  chart.resize(300, 200);
  chart.show();
  const ChargeChartImage small(chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
  chart.resize(600, 400);
  QCoreApplication::processEvents();
  const ChargeChartImage large(chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
  ASSERT_EQ(small.Bars().size(), 2u);
  ASSERT_EQ(large.Bars().size(), 2u);
  EXPECT_GT(large.Height(large.Bars()[0]), small.Height(small.Bars()[0]) + 150);
  EXPECT_GT(large.Bars()[1].left, small.Bars()[1].left + 200);
  EXPECT_GT(large.AxisY(), small.AxisY() + 150);
}

}  // namespace
}  // namespace lumo
