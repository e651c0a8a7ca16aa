// lumo-render-icon SVG SIZE PNG: renders the application icon as a SIZE x SIZE
// PNG for the hicolor theme's fixed sizes. Runs at build time, without a
// display.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lumo-render-icon SVG SIZE PNG\n");
    return 2;
  }
  bool sizeOk = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!sizeOk || size <= 0 || !renderer.isValid()) {
    std::fprintf(stderr, "lumo-render-icon: cannot render %s at size %s\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "lumo-render-icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
