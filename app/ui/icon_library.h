#pragma once

#include <QIcon>
#include <QPixmap>

namespace lumo {

// The program's icons and bitmaps by resource number (icons 10..54, bitmaps
// 101..103), drawn as SVG files in resources/icons.
class IconLibrary {
 public:
  static QIcon Icon(int id);
  // The picture at its own size (bitmaps) or at the given size (icons).
  static QPixmap Pixmap(int id, QSize size = QSize());
  // Image index of the tool bar strip (bitmap 101): four 16 x 16 images.
  static QIcon ToolBarImage(int index);
  // The address list's small images by index: 0 plain address (icon 52),
  // 1 delete mark (51), 2 speed dial (54), 3 delete mark and speed dial (53).
  static QIcon AddressListImage(int index);
  static QString Path(int id);
};

}  // namespace lumo
