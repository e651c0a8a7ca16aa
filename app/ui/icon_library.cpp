/*
 * Draws the program's pictures from SVG resources named by number. Icon keeps what it has made in
 * a cache, and AddressListImage goes through it, while Pixmap and ToolBarImage render anew on each
 * call.
 */
#include "app/ui/icon_library.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace lumo {

QString IconLibrary::Path(int id) {
  return QStringLiteral(":/icons/icon_%1.svg").arg(id);
}

QPixmap IconLibrary::Pixmap(int id, QSize size) {
  QSvgRenderer renderer(Path(id));
  // A missing or unreadable file gives a null pixmap, which callers can test with isNull.
  if (!renderer.isValid()) return QPixmap();
  if (!size.isValid()) size = renderer.defaultSize();
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

QIcon IconLibrary::Icon(int id) {
  static QHash<int, QIcon> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return *it;
  QIcon icon(Path(id));  // the SVG icon engine renders every size sharply
  cache.insert(id, icon);
  return icon;
}

QIcon IconLibrary::ToolBarImage(int index) {
  QSvgRenderer renderer(Path(101));
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The view box cuts one image out of the strip: index 3 shows x from 48 to 64. Drawing it at
    // 16 and 32 pixels keeps it sharp on high-density screens.
    renderer.setViewBox(QRectF(index * 16, 0, 16, 16));
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace lumo

namespace lumo {

QIcon IconLibrary::AddressListImage(int index) {
  static constexpr int kImages[] = {52, 51, 54, 53};
  if (index < 0 || index > 3) return QIcon();
  return Icon(kImages[index]);
}

}  // namespace lumo
