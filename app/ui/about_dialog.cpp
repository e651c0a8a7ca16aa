#include "app/ui/about_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

struct Line {
  int id;
  StringId text;
  int y;
  bool bold;
};

constexpr Line kLines[] = {
    {1104, StringId::kProgramTitle, 8, true},
    {1101, StringId::kAboutVersion, 30, false},
    {1105, StringId::kUnknownSerialNumber, 42, false},
    {1100, StringId::kAboutNotice, 60, false},
};

QLabel* MakePlaceholder(QWidget* parent, int id, const QRect& rect) {
  auto* placeholder = new QLabel(parent);
  placeholder->setObjectName(QString::number(id));
  placeholder->setGeometry(rect);
  placeholder->hide();
  return placeholder;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("401"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(StringId::kAboutTitle));
  DialogUnits du(font());
  setFixedSize(du.Size(236, 112));

  MakePlaceholder(this, 1050, du.Rect(7, 7, 64, 40));
  MakePlaceholder(this, 1103, du.Rect(20, 62, 27, 25));
  for (const Line& line : kLines) {
    auto* label = new QLabel(Text(line.text), this);
    label->setObjectName(QString::number(line.id));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(du.Rect(78, line.y, 151, line.id == 1100 || line.id == 1104 ? 22 : 10));
    if (line.bold) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
  }
  auto* ok = new QPushButton(Text(StringId::kCaptionOk), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(du.Rect(179, 92, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  const struct {
    int placeholder;
    int bitmap;
  } pictures[] = {{1050, 102}, {1103, 103}};
  for (const auto& picture : pictures) {
    auto* place = findChild<QLabel*>(QString::number(picture.placeholder));
    if (!place) continue;
    QPixmap pixmap = IconLibrary::Pixmap(picture.bitmap);  // unscaled
    painter.drawPixmap(place->geometry().topLeft(), pixmap);
  }
}

}  // namespace lumo
