#include "records/charge_print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/records/charge_test_data.h"

namespace lumo {
namespace {

using test::LocalTime;

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

// An A4 page (200 x 287 mm printable), a title 8 mm and rows 4 mm high: the
// heads stand at 28 mm, the rows from 34 mm, the lower rule at 273 mm, so 59
// rows fit on a page.
constexpr int kWidth = 2000;
constexpr int kHeight = 2870;
constexpr int kRowsPerPage = 59;
constexpr PrintFontHeights kHeights{80, 25, 40};

ChargeReport ReportOf(int calls, int various, int totals) {
  ChargeReport report;
  for (int i = 0; i < calls; ++i) {
    ChargeReportLine line;
    line.start = LocalTime(2024, 5, 1) + 60 * i;
    line.number = "call " + std::to_string(i + 1);
    line.duration = 60;
    line.units = 1;
    report.calls.push_back(line);
  }
  for (int i = 0; i < various; ++i) {
    ChargeReportLine line;
    line.kind = ChargeReportLine::Kind::kVarious;
    line.number = "Varios";
    report.various.push_back(line);
  }
  for (int i = 0; i < totals; ++i) {
    ChargeReportLine line;
    line.kind = ChargeReportLine::Kind::kTotal;
    line.extension = i;
    line.number = "Importe total";
    report.totals.push_back(line);
  }
  return report;
}

std::vector<PrintPage> LayOut(const ChargeReport& report, int width = kWidth) {
  return ChargePrintLayout(width, kHeight, kHeights, LocalTime(2024, 6, 1, 12, 0), test::Euros())
      .LayOut(report);
}

// The texts of the number column (x 60 mm) below the heads, top to bottom.
std::vector<std::string> NumberColumn(const PrintPage& page, int x = 600) {
  std::vector<std::string> texts;
  for (const PrintText& t : page.texts) {
    if (t.x == x && t.font == PrintFont::kTable && t.y > 280) texts.push_back(t.text);
  }
  return texts;
}

bool Shows(const PrintPage& page, const std::string& text) {
  for (const PrintText& t : page.texts) {
    if (t.text == text) return true;
  }
  return false;
}

TEST(ChargePrintLayoutTest, RowsContinueAcrossPagesWithTheHeadOnEachAndTheTotalsOnceAtTheEnd) {
  const std::vector<PrintPage> pages = LayOut(ReportOf(200, 2, 4));
  ASSERT_EQ(pages.size(), 4u);  // 59 + 59 + 59 + 23 calls, then both blocks
  int row = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p);
    const PrintPage& page = pages[p];
    EXPECT_EQ(page.firstRow, row);
    row += page.rowCount;
    EXPECT_TRUE(Shows(page, "Registro de los importes del Veltro Lumo"));
    EXPECT_TRUE(Shows(page, "Página " + std::to_string(p + 1)));
    EXPECT_TRUE(Shows(page, "Estado: 01.06.2024 a las 12:00"));
    for (const char* head :
         {"Inicio", "Ext.", "Número de teléfono", "Nombre", "Duración", "Unid.", "Precio"}) {
      EXPECT_TRUE(Shows(page, head)) << head;
    }
    // The rule below the heads and the one above the foot.
    ASSERT_GE(page.rules.size(), 2u);
    EXPECT_EQ(page.rules[0].y, 280 + 40 + 10);
    EXPECT_EQ(page.rules[1].y, kHeight - 140);
    const std::vector<std::string> numbers = NumberColumn(page);
    if (p < 3) {
      ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRowsPerPage));
      EXPECT_EQ(numbers.front(), "call " + std::to_string(p * kRowsPerPage + 1));
    }
    // Rows end above the lower rule; the foot's lower edge is 10 mm above the edge.
    for (const PrintText& t : page.texts) {
      if (t.font == PrintFont::kTable) {
        EXPECT_LE(t.y + 40, kHeight - 140) << t.text;
      } else if (t.font == PrintFont::kSmall && t.y > 280) {
        EXPECT_EQ(t.y + 25, kHeight - 100) << t.text;
      }
    }
  }
  EXPECT_EQ(row, 206);
  const std::vector<std::string> last = NumberColumn(pages.back());
  ASSERT_EQ(last.size(), 23u + 2u + 4u);
  EXPECT_EQ(last[22], "call 200");
  EXPECT_EQ(last[23], "Varios");
  EXPECT_EQ(last[25], "Importe total");
  for (std::size_t p = 0; p + 1 < pages.size(); ++p) EXPECT_FALSE(Shows(pages[p], "Importe total"));
  // Each block opens with a rule half a row below the rows above it.
  ASSERT_EQ(pages.back().rules.size(), 4u);
  EXPECT_EQ(pages.back().rules[2].y, 340 + 23 * 40 + 20);
  EXPECT_EQ(pages.back().rules[3].y, 340 + 23 * 40 + 40 + 2 * 40 + 20);
}

TEST(ChargePrintLayoutTest, ABlockThatFindsFewerThanFourRowsStartsOnANewPage) {
  // 57 calls on the second page leave room for two rows only.
  const std::vector<PrintPage> pages = LayOut(ReportOf(kRowsPerPage + 57, 1, 4));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(NumberColumn(pages[1]).size(), 57u);
  EXPECT_EQ(NumberColumn(pages[2]),
            (std::vector<std::string>{"Varios", "Importe total", "Importe total", "Importe total",
                                      "Importe total"}));
  // No rule above the "Varios" block at the top of its page; one above the totals.
  ASSERT_EQ(pages[2].rules.size(), 3u);
  EXPECT_EQ(pages[2].rules[2].y, 340 + 40 + 20);

  // Without counters there are no blocks: the calls alone.
  const std::vector<PrintPage> calls = LayOut(ReportOf(3, 0, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rules.size(), 2u);
  EXPECT_EQ(calls[0].rowCount, 3);
}

TEST(ChargePrintLayoutTest, ColumnsAndFontsOfWideAndNarrowPages) {
  struct Case {
    int width;
    std::vector<int> columns;  // left ends of start .. units
    PrintFontSizes fonts;
  };
  const Case cases[] = {
      {2000, {250, 500, 600, 950, 1450, 1650}, {20, 6, 8}},
      {1400, {250, 430, 480, 670, 1070, 1180}, {16, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PrintPage page = LayOut(ReportOf(1, 0, 0), c.width)[0];
    std::vector<int> columns;
    const PrintText* price = nullptr;
    for (const PrintText& t : page.texts) {
      if (t.font != PrintFont::kTable || t.y == 280) continue;  // the call's row
      if (t.alignRight) {
        price = &t;
      } else {
        columns.push_back(t.x);
      }
    }
    EXPECT_EQ(columns, c.columns);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->x, c.width - 50);
    EXPECT_EQ(price->text, "  0,00 €");
    const PrintFontSizes fonts = ChargePrintLayout::FontSizes(c.width);
    EXPECT_EQ(std::vector<int>({fonts.title, fonts.small, fonts.table}),
              std::vector<int>({c.fonts.title, c.fonts.small, c.fonts.table}));
  }
}

}  // namespace
}  // namespace lumo
