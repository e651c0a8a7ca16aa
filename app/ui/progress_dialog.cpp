/*
 * Lays out a small fixed-size progress window and updates its text and bar on request. Escape
 * reaches reject, which marks the window ended and schedules its deletion, so a holder has to
 * check Ended before using it again.
 */
#include "app/ui/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {
constexpr int kProgressIcon = 26;
}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("416"));
  // A caption without a close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(StringId::kProgramTitle));
  DialogUnits du(font());
  setFixedSize(du.Size(211, 58));

  auto* icon = new QLabel(this);
  icon->setPixmap(IconLibrary::Pixmap(kProgressIcon, QSize(32, 32)));
  // The icon keeps 32 by 32 pixels; only its position scales with the font's dialog units.
  icon->setGeometry(QRect(du.Rect(8, 10, 0, 0).topLeft(), QSize(32, 32)));

  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("1721"));
  line_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  line_->setWordWrap(true);
  line_->setTextFormat(Qt::PlainText);
  line_->setMargin(du.X(1));
  line_->setGeometry(du.Rect(36, 7, 168, 26));

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("1602"));
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setGeometry(du.Rect(36, 39, 168, 11));
}

void CProgressDlg::SetProgress(const QString& text, int percent) {
  line_->setText(text);
  // A percent outside the bar's range is limited: 130 shows as 100, -5 as 0.
  bar_->setValue(std::clamp(percent, 0, 100));
}

QString CProgressDlg::CurrentText() const {
  return line_->text();
}
int CProgressDlg::CurrentPercent() const {
  return bar_->value();
}

// Escape ends the window; the next progress call creates a new one.
void CProgressDlg::reject() {
  ended_ = true;
  hide();
  // Deletion waits for the event loop because this can run inside the window's own key handling.
  deleteLater();
}

}  // namespace lumo
