#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

class ChargeStatistics;

// The bar chart of the charge statistics as plain geometry in the pixels of
// the chart area (y grows downwards): a widget paints the lines, fills the
// bars and writes the texts, and nothing else.
struct ChartColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const ChartColour&) const = default;
};

inline constexpr ChartColour kChartAxisColour{0, 0, 0};
inline constexpr ChartColour kPreviousYearColour{0, 128, 0};
inline constexpr ChartColour kCurrentYearColour{0, 0, 255};
inline constexpr ChartColour kYearLineColour{128, 128, 128};

struct ChartRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const ChartRect&) const = default;
};

struct ChartLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ChartColour colour;
};

// Fills its rectangle; a bar's lowest row of pixels lies right above the
// horizontal axis.
struct ChartBar {
  ChartRect rect;
  ChartColour colour;
  int column = 0;  // 0..12, oldest month first
};

enum class ChartTextAlign { kLeft, kCentre, kRight };

// Written inside its box, centred vertically, aligned horizontally.
struct ChartText {
  ChartRect box;
  ChartTextAlign align = ChartTextAlign::kLeft;
  ChartColour colour;
  std::string text;
};

struct ChargeChart {
  std::vector<ChartLine> lines;
  std::vector<ChartBar> bars;  // none for a month without units
  std::vector<ChartText> texts;
};

// The chart font's measures, in pixels.
struct ChartTextMetrics {
  int height = 0;
  std::function<int(std::string_view)> width;
};

// Axes always; with data the currency symbol, the value marks, thirteen
// columns from the current month a year ago up to the current month with the
// first letter of each month below, a bar per month whose height is its money
// amount's share of the largest one, coloured by year, and the grey year line
// with the two years above their parts.
ChargeChart LayOutChargeChart(const ChartRect& area, const ChartTextMetrics& metrics,
                              const ChargeStatistics& statistics, float unitPrice,
                              const std::string& currencySymbol);

// "%#6.2f" of a mark's amount, with a point whatever the locale.
std::string FormatChartAmount(double amount);

}  // namespace lumo
