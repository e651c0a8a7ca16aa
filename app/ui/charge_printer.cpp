/*
 * Measures the printer's printable area in units of 0.1 mm, has ChargePrintLayout turn the report
 * into pages of rules and texts, and paints them one by one. The painter is started first, because
 * the layout needs font heights that are measured with the printer's own metrics. PagePainter
 * holds the scale and the three fonts for both measuring and drawing, so the space the layout
 * reserves agrees with what is drawn.
 */
#include "app/ui/charge_printer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <vector>

#include "app/ui/qt_text.h"
#include "records/charge_print_layout.h"

namespace lumo {

namespace {

constexpr double kTenthMmPerInch = 254.0;
constexpr double kRuleWidth = 2;  // 0.2 mm

QFont PrintFontOf(int points) {
  QFont font(QStringLiteral("Arial"), points);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// Draws in the layout's units of 0.1 mm on a device of the given resolution.
class PagePainter {
 public:
  PagePainter(QPainter& painter, QPrinter& printer, const PrintFontSizes& sizes)
      : painter_(painter), scale_(printer.resolution() / kTenthMmPerInch) {
    // In the order of PrintFont's values, since Font() uses the value as the index.
    fonts_ = {PrintFontOf(sizes.title), PrintFontOf(sizes.small), PrintFontOf(sizes.table)};
    // Binds each font to the printer, so that its point size is resolved at the printer's
    // resolution and not the screen's.
    for (QFont& font : fonts_) font = QFont(font, &printer);
  }

  int HeightOf(PrintFont which) const {
    return static_cast<int>(std::lround(QFontMetricsF(Font(which)).height() / scale_));
  }

  void Draw(const PrintPage& page) {
    QPen pen(Qt::black);
    pen.setWidthF(kRuleWidth * scale_);
    painter_.setPen(pen);
    for (const PrintRule& rule : page.rules) {
      painter_.drawLine(QPointF(rule.x1 * scale_, rule.y * scale_),
                        QPointF(rule.x2 * scale_, rule.y * scale_));
    }
    for (const PrintText& text : page.texts) DrawText(text);
  }

 private:
  const QFont& Font(PrintFont which) const { return fonts_[static_cast<std::size_t>(which)]; }

  void DrawText(const PrintText& text) {
    const QFont& font = Font(text.font);
    painter_.setFont(font);
    const QFontMetricsF metrics(font);
    QString shown = FromStd(text.text);
    // A maxWidth of 0 sets no limit. Shortening comes before measuring, so that right alignment
    // uses the width really drawn.
    if (text.maxWidth > 0)
      shown = metrics.elidedText(shown, Qt::ElideRight, text.maxWidth * scale_);
    const double width = metrics.horizontalAdvance(shown);
    const double x = text.alignRight ? text.x * scale_ - width : text.x * scale_;
    // The layout gives the top of the text but drawText expects the baseline, hence the added
    // ascent.
    painter_.drawText(QPointF(x, text.y * scale_ + metrics.ascent()), shown);
  }

  QPainter& painter_;
  double scale_;  // device pixels per 0.1 mm
  std::vector<QFont> fonts_;
};

}  // namespace

bool ChargePrinter::Print(QPrinter& printer, const ChargeReport& report, std::time_t now,
                          const MonetaryFormat& money) {
  // The printable area in 0.1 mm; the painter's origin is its top left corner.
  const QRectF area = printer.pageRect(QPrinter::Millimeter);
  // Millimetres to tenths: 190 mm become 1900.
  const int width = static_cast<int>(std::lround(area.width() * 10));
  const int height = static_cast<int>(std::lround(area.height() * 10));
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  PagePainter pages(painter, printer, ChargePrintLayout::FontSizes(width));
  PrintFontHeights heights;
  heights.title = pages.HeightOf(PrintFont::kTitle);
  heights.small = pages.HeightOf(PrintFont::kSmall);
  heights.table = pages.HeightOf(PrintFont::kTable);
  const std::vector<PrintPage> layout =
      ChargePrintLayout(width, height, heights, now, money).LayOut(report);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // Starting the painter has already opened the first page, so a new one is requested only from
    // the second on.
    if (i > 0 && !printer.newPage()) {
      painter.end();
      return false;
    }
    pages.Draw(layout[i]);
  }
  return painter.end();
}

}  // namespace lumo
