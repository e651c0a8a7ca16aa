/*
 * Measures a font once in the constructor and turns dialog units into pixels with the two base
 * sizes kept from it. X and Y convert single values, and Rect and Size are built from them, so
 * each coordinate and extent is rounded on its own.
 */
#include "app/ui/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace lumo {

namespace {

// Rounded a * b / c, as the template conversion rounds.
int MulDiv(int a, int b, int c) {
  // Half of c is added with the sign of a, so halves round away from zero for positive b and c: 5
  // units at base 6 give (30 + 2) / 4 = 8.
  return (a * b + (a >= 0 ? c / 2 : -c / 2)) / c;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width of the 52 letters, rounded: (sum / 26 + 1) / 2.
  int total = metrics.horizontalAdvance(kLetters);
  baseX_ = (total / 26 + 1) / 2;
  baseY_ = metrics.height();
  if (baseX_ <= 0) baseX_ = 6;
  if (baseY_ <= 0) baseY_ = 13;
}

int DialogUnits::X(int units) const {
  return MulDiv(units, baseX_, 4);
}
int DialogUnits::Y(int units) const {
  return MulDiv(units, baseY_, 8);
}

int DialogUnits::ScalePixels(int pixels) const {
  constexpr int kTemplateFontWidth = 6;
  // Sizes never shrink for a narrower font; at base 8, 145 pixels become (1160 + 3) / 6 = 193.
  if (baseX_ <= kTemplateFontWidth) return pixels;
  return MulDiv(pixels, baseX_, kTemplateFontWidth);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const {
  return QSize(X(width), Y(height));
}

QFont DialogUnits::TemplateFont(int pointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize);
  return font;
}

}  // namespace lumo
