/*
 * Asks what to do about a speed dial number that is taken, and returns the marked radio button's
 * choice as the dialog's result. The constructor creates the controls from a table, fills in the
 * data text, breaks the long captions and marks a first choice. OK, Escape and the close box all
 * end in done(MarkedChoice()), so the caller cannot tell a cancel from an OK. Compare the result
 * with the Choice values: QDialog::Accepted has the same value as kNextFree.
 */
#include "app/ui/speed_dial_in_use_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/ui/dialog_template.h"
#include "app/ui/dialog_units.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using D = SpeedDialInUseDialog;

// In dialog units, like the places in kControls.
constexpr int kWidth = 250;
constexpr int kHeight = 178;
constexpr int kOk = 1;

// clang-format off
const C kControls[] = {
    {1763, Kind::kGroup, 7, 4, 236, 148, S::kClashGroup},
    {1764, Kind::kWrappedLabel, 14, 15, 222, 34, S::kClashExplanation},
    {1765, Kind::kLabel, 14, 51, 60, 8, S::kClashDataLabel},
    {D::kDataText, Kind::kInfoText, 14, 61, 222, 30},
    {D::kNextFreeRadio, Kind::kRadio, 14, 96, 222, 18, S::kClashNextFree},
    {D::kOverwriteRadio, Kind::kRadio, 14, 116, 222, 12, S::kClashOverwrite},
    {D::kChooseAnotherRadio, Kind::kRadio, 14, 131, 222, 12, S::kClashChooseAnother},
    {kOk, Kind::kPushButton, 96, 158, 56, 14, S::kCaptionOk},
};
// clang-format on

// The choice each radio gives.
struct Answer {
  int radio;
  int choice;
};
// Used both to wrap the captions and to read the answer, so a new radio button needs a row here as
// well.
constexpr Answer kAnswers[] = {{D::kNextFreeRadio, D::kNextFree},
                               {D::kOverwriteRadio, D::kOverwrite},
                               {D::kChooseAnotherRadio, D::kChooseAnother}};

// Radio buttons do not wrap their texts: the lines are broken here, at blanks,
// to fit the width beside the button's mark.
QString Wrapped(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    // With a width of 100, words of 60 and 30 and a blank of 5 share a line (95); another word of
    // 20 would make 120 and starts the next. A word wider than the line is not split but stands
    // alone on it.
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

SpeedDialInUseDialog::SpeedDialInUseDialog(const QString& data, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kClashTitle));
  const DialogUnits du(font());
  setFixedSize(du.Size(kWidth, kHeight));
  DialogTemplate::Create(this, kControls, du);
  DialogTemplate::Find<QLabel>(this, kDataText)->setText(data);
  for (const Answer& answer : kAnswers) {
    // Long choices wrap inside their place.
    auto* radio = DialogTemplate::Find<QRadioButton>(this, answer.radio);
    // Of the 222 units of a radio button 14 are kept for its mark, which leaves 208 for the text.
    radio->setText(Wrapped(radio->text(), radio->fontMetrics(), radio->width() - du.X(14)));
  }
  // With one marked from the start, even an immediate Escape gives a choice, kNextFree.
  DialogTemplate::Find<QRadioButton>(this, kNextFreeRadio)->setChecked(true);
  auto* ok = DialogTemplate::Find<QPushButton>(this, kOk);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &SpeedDialInUseDialog::accept);
}

int SpeedDialInUseDialog::MarkedChoice() const {
  for (const Answer& answer : kAnswers) {
    if (DialogTemplate::Find<QRadioButton>(this, answer.radio)->isChecked()) return answer.choice;
  }
  return kNone;
}

void SpeedDialInUseDialog::accept() {
  done(MarkedChoice());
}

// Escape and the close box arrive here. The base class's reject() would return 0, which is kNone,
// and lose the marked choice.
void SpeedDialInUseDialog::reject() {
  done(MarkedChoice());
}

}  // namespace lumo
