#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "records/charge_report.h"
#include "records/monetary_format.h"

namespace lumo {

// The printout of the charge list as pages of positioned texts and rules, in
// units of 0.1 mm from the top left corner of the printable area; a printer
// painter only draws them.
enum class PrintFont {
  kTitle,  // Arial 20 point (16 on a narrow page)
  kSmall,  // Arial 6 point: page number, state, rights line
  kTable,  // Arial 8 point (6 on a narrow page): the heads and the rows
};

// Point sizes of the fonts for a page of this width.
struct PrintFontSizes {
  int title = 20;
  int small = 6;
  int table = 8;
};

// Heights of a text line in each font, in 0.1 mm, as the printer measures them.
struct PrintFontHeights {
  int title = 0;
  int small = 0;
  int table = 0;  // the height of a table row
};

struct PrintText {
  PrintFont font = PrintFont::kTable;
  int x = 0;  // left end, or right end when alignRight
  int y = 0;  // top of the line
  bool alignRight = false;
  // Room for the text before the next column begins (0: no limit); a painter
  // may cut or elide a longer text.
  int maxWidth = 0;
  std::string text;
};

struct PrintRule {
  int x1 = 0;
  int x2 = 0;
  int y = 0;
};

struct PrintPage {
  std::vector<PrintText> texts;
  std::vector<PrintRule> rules;
  int firstRow = 0;  // the number of rows printed on the pages before
  int rowCount = 0;  // call, "Varios" and total rows on this page
};

class ChargePrintLayout {
 public:
  // A page is wide from 150 mm of printable width.
  static constexpr int kWideFrom = 1500;
  static bool IsWide(int width) { return width >= kWideFrom; }
  static PrintFontSizes FontSizes(int width);

  // width and height: the printable area. now: the time the state line shows.
  ChargePrintLayout(int width, int height, const PrintFontHeights& heights, std::time_t now,
                    const MonetaryFormat& money = MonetaryFormat::Current());

  // Every page: title, page number, state and rights line, the heads with a
  // rule below, the rule above the foot. The calls in report order, then the
  // "Varios" block and the totals block, each opened by a rule half a row
  // below the rows above it on the page and moved to a new page when fewer
  // than four rows fit. At least one page.
  std::vector<PrintPage> LayOut(const ChargeReport& report) const;

 private:
  PrintPage NewPage(int number, int firstRow) const;
  void AddRow(PrintPage& page, int y, const std::vector<std::string>& cells) const;
  int FirstRowTop() const;
  int LowerRule() const { return height_ - 140; }

  int width_;
  int height_;
  PrintFontHeights heights_;
  std::time_t now_;
  MonetaryFormat money_;
  bool wide_;
  std::vector<int> columns_;  // left ends of columns 0..5; the price ends at width - 5 mm
};

}  // namespace lumo
