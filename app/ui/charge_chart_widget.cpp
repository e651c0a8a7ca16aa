/*
 * Paints the charge chart that LayOutChargeChart computes. SetStatistics stores the input and asks
 * for a repaint; paintEvent measures the font, gets bars, lines and texts in widget coordinates
 * and draws them. No layout is kept between paints.
 */
#include "app/ui/charge_chart_widget.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/ui/qt_text.h"
#include "records/charge_chart.h"
#include "records/charge_statistics.h"

namespace lumo {

namespace {

QColor ToQColor(const ChartColour& colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

Qt::Alignment ToQAlignment(ChartTextAlign align) {
  switch (align) {
    case ChartTextAlign::kLeft:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case ChartTextAlign::kCentre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case ChartTextAlign::kRight:
      return Qt::AlignRight | Qt::AlignVCenter;
  }
  // Reached only by a value outside the enumeration, which is then aligned to the left.
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ChargeChartWidget::ChargeChartWidget(QWidget* parent) : QWidget(parent) {
  setFont(ChartFont());
}

QFont ChargeChartWidget::ChartFont() {
  QFont font(QStringLiteral("Arial"), 7);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void ChargeChartWidget::SetStatistics(const ChargeStatistics* statistics, float unitPrice,
                                      const std::string& currencySymbol) {
  // Only the pointer is kept, so each paint reads the statistics as they are then. Changing them
  // in place does not repaint by itself; calling this again does.
  statistics_ = statistics;
  unitPrice_ = unitPrice;
  currencySymbol_ = currencySymbol;
  update();
}

void ChargeChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();  // the whole chart scales with the area, not only the uncovered part
}

void ChargeChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The painter and the metrics must use the same font, or the layout would reckon with other
  // widths than those drawn.
  painter.setFont(font());
  const QFontMetrics metrics(font());
  ChartTextMetrics measures;
  measures.height = metrics.height();
  // A string_view need not end in a zero byte, so its length is passed along. The text is read as
  // UTF-8.
  measures.width = [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  };
  // An empty set takes the place of missing statistics, so the layout needs no case for nullptr.
  static const ChargeStatistics kNoData;
  const ChargeChart chart =
      LayOutChargeChart({0, 0, width(), height()}, measures, statistics_ ? *statistics_ : kNoData,
                        unitPrice_, currencySymbol_);
  // Bars come first, then lines, then texts, so that the later ones stay visible on top.
  for (const ChartBar& bar : chart.bars) {
    painter.fillRect(bar.rect.left, bar.rect.top, bar.rect.width, bar.rect.height,
                     ToQColor(bar.colour));
  }
  for (const ChartLine& line : chart.lines) {
    painter.setPen(ToQColor(line.colour));
    painter.drawLine(line.x1, line.y1, line.x2, line.y2);
  }
  // Texts on a transparent background, never cut by their boxes.
  for (const ChartText& text : chart.texts) {
    painter.setPen(ToQColor(text.colour));
    const QString shown = FromStd(text.text);
    Qt::Alignment align = ToQAlignment(text.align);
    // A centred text wider than its part (a year over one month) starts at
    // the part's left end instead of reaching over the axis' texts.
    if (text.align == ChartTextAlign::kCentre &&
        metrics.horizontalAdvance(shown) > text.box.width) {
      // For example, a text 28 pixels wide centred on a box of 20 would begin 4 pixels left of it;
      // now it begins at the box's edge and runs over by 8 on the right.
      align = Qt::AlignLeft | Qt::AlignVCenter;
    }
    painter.drawText(QRect(text.box.left, text.box.top, text.box.width, text.box.height),
                     align | Qt::TextDontClip, shown);
  }
}

}  // namespace lumo
