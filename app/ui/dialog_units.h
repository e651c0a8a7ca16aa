#pragma once

#include <QFont>
#include <QRect>

namespace lumo {

// Converts dialog units of a template into pixels from the dialog font's
// average character size: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

  // Pixel sizes fixed for the templates' MS Sans Serif 8 (average width 6)
  // grow with a wider font, so that what they were made to hold still fits.
  int ScalePixels(int pixels) const;

  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }

  // The font of templates that name MS Sans Serif: the desktop's default
  // sans-serif face at the template's size.
  static QFont TemplateFont(int pointSize = 8);

 private:
  int baseX_;
  int baseY_;
};

}  // namespace lumo
