#include "app/ui/message_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"
#include "ui_port/message_codes.h"

namespace lumo {

namespace {

constexpr int kHintIcon = 24;

struct ToneRow {
  Tone tone;
  QColor colour;
};

const ToneRow kTones[] = {
    {Tone::kSuccess, QColor(34, 153, 34)}, {Tone::kError, QColor(153, 34, 34)},
    {Tone::kWarning, QColor(153, 34, 34)}, {Tone::kInformation, QColor(34, 34, 153)},
    {Tone::kNote, QColor(34, 153, 34)},    {Tone::kQuestion, QColor(0, 187, 187)},
};

}  // namespace

CMessageDlg::CMessageDlg(MessageId message, Tone tone, ButtonSet buttons, QWidget* parent)
    : QDialog(parent), text_(Text(message)), message_(message), tone_(tone), buttons_(buttons) {
  Build(ExplanationText(message));
}

CMessageDlg::CMessageDlg(const QString& text, const QString& explanation, Tone tone,
                         ButtonSet buttons, QWidget* parent)
    : QDialog(parent), text_(text), tone_(tone), buttons_(buttons) {
  Build(explanation);
}

QColor CMessageDlg::ToneColour(Tone tone) {
  for (const auto& row : kTones) {
    if (row.tone == tone) return row.colour;
  }
  return QColor(68, 68, 68);
}

void CMessageDlg::Build(const QString& explanation) {
  setObjectName(QStringLiteral("402"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint |
                 Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::ApplicationModal);
  setFont(DialogUnits::TemplateFont());
  DialogUnits du(font());
  setFixedSize(du.Size(243, 142));
  setWindowTitle(Text(StringId::kMessageTitle));
  colour_ = ToneColour(tone_);

  textRect_ = new QLabel(this);
  textRect_->setObjectName(QStringLiteral("1700"));
  textRect_->setGeometry(du.Rect(7, 6, 229, 38));
  textRect_->hide();

  auto* frame = new QGroupBox(Text(StringId::kMessageFrame), this);
  frame->setObjectName(QStringLiteral("1701"));
  frame->setGeometry(du.Rect(7, 46, 229, 70));

  auto* picture = new QLabel(this);
  picture->setPixmap(IconLibrary::Pixmap(kHintIcon, QSize(32, 32)));
  picture->setGeometry(QRect(du.Rect(14, 60, 0, 0).topLeft(), QSize(32, 32)));

  // The sunken box scrolls when an explanation is longer than it (a port
  // failure adds its cause), so that no part of it is cut off.
  auto* explanationFrame = new QScrollArea(this);
  explanationFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  explanationFrame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  explanationFrame->setWidgetResizable(true);
  explanationFrame->viewport()->setAutoFillBackground(false);
  explanationFrame->setGeometry(du.Rect(42, 57, 187, 52));
  auto* explanationBox = new QLabel(explanation);
  explanationBox->setObjectName(QStringLiteral("1702"));
  explanationBox->setWordWrap(true);
  explanationBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  explanationBox->setMargin(du.X(2));
  explanationBox->setTextFormat(Qt::PlainText);
  explanationBox->setAutoFillBackground(false);
  explanationFrame->setWidget(explanationBox);

  SetUpButtons();
  FitExplanation(*explanationFrame, *explanationBox);
}

// One rule for every explanation, however long: the box grows (and the
// dialog with it) until the text fits, up to four times its template
// height; only a longer text scrolls.
void CMessageDlg::FitExplanation(QScrollArea& frame, QLabel& explanation) {
  constexpr int kMostGrowth = 3;  // times the template's height of the box
  explanation.ensurePolished();
  const int inner = frame.height() - 2 * frame.frameWidth();
  const int textWidth = frame.width() - 2 * frame.frameWidth();
  const int needed = explanation.heightForWidth(textWidth);
  const int extra = std::clamp(needed - inner, 0, kMostGrowth * frame.height());
  if (extra == 0) return;
  setFixedSize(width(), height() + extra);
  frame.resize(frame.width(), frame.height() + extra);
  if (auto* group = findChild<QGroupBox*>(QStringLiteral("1701"))) {
    group->resize(group->width(), group->height() + extra);
  }
  for (int id : {1703, 1704, 1705}) {
    if (QPushButton* button = Button(id)) button->move(button->x(), button->y() + extra);
  }
}

// Buttons 1703..1705 stand left to right; a set uses the right-hand ones and
// the others are hidden, so the answers always keep their places.
void CMessageDlg::SetUpButtons() {
  DialogUnits du(font());
  const int ids[] = {1703, 1704, 1705};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString::number(ids[i]));
    button->setGeometry(du.Rect(63 + i * 59, 122, 55, 14));
    button->setAutoDefault(false);
    button->hide();
  }
  switch (buttons_) {
    case ButtonSet::kOkCancel:
      AddAnswer(1704, StringId::kCaptionOk, MessageResult::kOk);
      AddAnswer(1705, StringId::kCaptionCancel, MessageResult::kCancel);
      break;
    case ButtonSet::kYesNo:
      AddAnswer(1704, StringId::kCaptionYes, MessageResult::kYes);
      AddAnswer(1705, StringId::kCaptionNo, MessageResult::kNo);
      break;
    case ButtonSet::kRetryCancel:
      AddAnswer(1704, StringId::kCaptionRetry, MessageResult::kRetry);
      AddAnswer(1705, StringId::kCaptionCancel, MessageResult::kCancel);
      break;
    default:
      AddAnswer(1705, StringId::kCaptionOk, MessageResult::kOk);
      break;
  }
  // Enter presses the focused answer, and the set's first answer when the
  // focus is elsewhere in the dialog.
  bool first = true;
  for (int id : ids) {
    QPushButton* button = Button(id);
    if (button->isHidden()) continue;
    button->setAutoDefault(true);
    button->setDefault(first);
    first = false;
  }
}

void CMessageDlg::AddAnswer(int buttonId, StringId caption, MessageResult result) {
  QPushButton* button = Button(buttonId);
  button->setText(Text(caption));
  button->setHidden(false);
  connect(button, &QPushButton::clicked, this, [this, result] { done(static_cast<int>(result)); });
  if (!focusWidget()) button->setFocus();
}

QPushButton* CMessageDlg::Button(int id) const {
  return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// The close box and Escape: cancel, whatever the button set.
void CMessageDlg::reject() {
  done(static_cast<int>(MessageResult::kCancel));
}

void CMessageDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  raise();
  activateWindow();
}

void CMessageDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (text_.isEmpty()) return;
  QPainter painter(this);
  QFont font(QStringLiteral("Liberation Sans"));
  // 14 points as a character height: 14 x vertical pixels per inch / 72.
  font.setPixelSize(qRound(14.0 * logicalDpiY() / 72.0));
  painter.setFont(font);
  QRect rect = textRect_->geometry();
  const int flags = Qt::AlignCenter | Qt::TextWordWrap;
  painter.setPen(Qt::black);
  painter.drawText(rect, flags, text_);
  painter.setPen(colour_);
  painter.drawText(rect.translated(-1, -1), flags, text_);
}

}  // namespace lumo
