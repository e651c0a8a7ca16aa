/*
 * Builds the about box from a table of text lines laid out in dialog units, and paints two bitmaps
 * at places reserved by hidden labels. The constructor does the layout and looks up the firmware
 * text once, so an open box does not follow a later change of the settings. The controls carry
 * their numeric template ids as object names, which is how paintEvent finds the reserved places
 * again.
 */
#include "app/ui/about_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/main_objects.h"
#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/main_dialog.h"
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
    {1105, StringId::kUnknownSerialNumber, 40, false},
    {1100, StringId::kAboutNotice, 62, false},
};
constexpr int kFirmwareLine = 1106;
constexpr int kFirmwareY = 50;

// The firmware the telephone system last identified with (a firmware update
// changes it), from the main window's live settings.
QString FirmwareText(QWidget* parent) {
  // A null parent ends here too, since qobject_cast passes null through.
  auto* window = qobject_cast<CMainDlg*>(parent);
  if (!window) return Text(StringId::kAboutNoFirmware);
  const CSettings& settings = window->Objects().Settings();
  if (settings.Version.empty()) return Text(StringId::kAboutNoFirmware);
  QString text = Text(StringId::kAboutFirmware);
  // The search goes on behind the inserted text, so a "%s" inside a value is not taken for the
  // next placeholder. With "V%s (%s)" and "2.10" the first hit is at 1, the search resumes at 5
  // and finds the second at 7.
  qsizetype at = 0;
  for (const std::string& value : {settings.Version, settings.VersionDate}) {
    at = text.indexOf(QStringLiteral("%s"), at);
    if (at < 0) break;
    const QString shown = FromStd(value);
    text.replace(at, 2, shown);
    at += shown.size();
  }
  return text;
}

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
  // The font must be set before the DialogUnits are made, because they are computed from it.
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
    // Title and notice get 22 units, room to wrap; the title's end, 8 + 22 = 30, is where the
    // version line starts.
    label->setGeometry(du.Rect(78, line.y, 151, line.id == 1100 || line.id == 1104 ? 22 : 10));
    if (line.bold) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
  }
  auto* firmware = new QLabel(FirmwareText(parent), this);
  firmware->setObjectName(QString::number(kFirmwareLine));
  firmware->setTextFormat(Qt::PlainText);
  firmware->setGeometry(du.Rect(78, kFirmwareY, 151, 10));
  auto* ok = new QPushButton(Text(StringId::kCaptionOk), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(du.Rect(179, 92, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the bitmaps land on top of its background.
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
