#include "records/charge_print_layout.h"

#include <algorithm>

#include "records/charge_texts.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

// Distances of the page layout, in 0.1 mm.
constexpr int kLeft = 250;     // title, rules, first column, rights line
constexpr int kRightGap = 50;  // page number, state and price end here before the edge
constexpr int kTitleTop = 100;
constexpr int kHeadsBelowTitle = 200;  // the heads stand this far plus the title's height down
constexpr int kFootAbove = 100;        // the foot's lower edge above the bottom edge
constexpr int kLowerRuleAbove = 140;
constexpr int kBlockRows = 4;  // a block starts on a new page when fewer rows fit

}  // namespace

PrintFontSizes ChargePrintLayout::FontSizes(int width) {
  return IsWide(width) ? PrintFontSizes{20, 6, 8} : PrintFontSizes{16, 6, 6};
}

ChargePrintLayout::ChargePrintLayout(int width, int height, const PrintFontHeights& heights,
                                     std::time_t now, const MonetaryFormat& money)
    : width_(width),
      height_(height),
      heights_(heights),
      now_(now),
      money_(money),
      wide_(IsWide(width)) {
  columns_ = wide_ ? std::vector<int>{250, 500, 600, 950, width - 550, width - 350}
                   : std::vector<int>{250, 430, 480, 670, width - 330, width - 220};
}

int ChargePrintLayout::FirstRowTop() const {
  const int heads = kHeadsBelowTitle + heights_.title;
  // The rule lies a quarter row below the heads, the rows a quarter row below it.
  return heads + heights_.table + heights_.table / 2;
}

void ChargePrintLayout::AddRow(PrintPage& page, int y,
                               const std::vector<std::string>& cells) const {
  for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
    PrintText text;
    text.x = columns_[c];
    text.y = y;
    // Up to 1 mm before the next column; the units run up to the price.
    if (c + 2 < cells.size()) text.maxWidth = columns_[c + 1] - columns_[c] - 10;
    text.text = cells[c];
    page.texts.push_back(std::move(text));
  }
  PrintText price;
  price.x = width_ - kRightGap;
  price.y = y;
  price.alignRight = true;
  price.text = cells.back();
  page.texts.push_back(std::move(price));
}

PrintPage ChargePrintLayout::NewPage(int number, int firstRow) const {
  PrintPage page;
  page.firstRow = firstRow;
  const int titleBottom = kTitleTop + heights_.title;
  const int footTop = height_ - kFootAbove - heights_.small;
  page.texts.push_back(
      {PrintFont::kTitle, kLeft, kTitleTop, false, 0, LoadString(StringId::kChargePrintTitle)});
  page.texts.push_back({PrintFont::kSmall, width_ - kRightGap, titleBottom - heights_.small, true,
                        0, WithNumber(LoadString(StringId::kChargePrintPage), number)});
  page.texts.push_back(
      {PrintFont::kSmall, kLeft, footTop, false, 0, LoadString(StringId::kChargeRightsLine)});
  page.texts.push_back({PrintFont::kSmall, width_ - kRightGap, footTop, true, 0,
                        FormatLocalTime(now_, LoadString(StringId::kChargePrintState))});

  const int headsTop = kHeadsBelowTitle + heights_.title;
  std::vector<std::string> heads;
  for (StringId head : kChargeColumnHeads) heads.push_back(LoadString(head));
  AddRow(page, headsTop, heads);
  page.rules.push_back({kLeft, width_ - kRightGap, headsTop + heights_.table + heights_.table / 4});
  page.rules.push_back({kLeft, width_ - kRightGap, LowerRule()});
  return page;
}

std::vector<PrintPage> ChargePrintLayout::LayOut(const ChargeReport& report) const {
  const int rowHeight = std::max(1, heights_.table);
  std::vector<PrintPage> pages;
  int rows = 0;
  PrintPage page = NewPage(1, 0);
  int y = FirstRowTop();
  auto nextPage = [&] {
    pages.push_back(std::move(page));
    page = NewPage(static_cast<int>(pages.size()) + 1, rows);
    y = FirstRowTop();
  };
  auto place = [&](const ChargeReportLine& line) {
    // A page with no row yet takes the row whatever its height, so that a
    // page too small for one row cannot give pages without end.
    if (y + rowHeight > LowerRule() && page.rowCount > 0) nextPage();
    AddRow(page, y, ChargeReportTexts(line, money_));
    y += rowHeight;
    ++rows;
    ++page.rowCount;
  };

  for (const ChargeReportLine& call : report.calls) place(call);
  for (const auto* block : {&report.various, &report.totals}) {
    if (block->empty()) continue;
    const int opening = page.rowCount > 0 ? rowHeight : 0;
    if (page.rowCount > 0 && y + opening + kBlockRows * rowHeight > LowerRule()) nextPage();
    if (page.rowCount > 0) {
      page.rules.push_back({kLeft, width_ - kRightGap, y + rowHeight / 2});
      y += rowHeight;
    }
    for (const ChargeReportLine& line : *block) place(line);
  }
  pages.push_back(std::move(page));
  return pages;
}

}  // namespace lumo
