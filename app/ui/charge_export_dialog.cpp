/*
 * Lays out a fixed-size form from constant tables in dialog units and turns the user's choices
 * into a file name and a ChargeExportFormat. No member holds a control: each is found through its
 * numeric id, stored as its object name, so CreateControls has to run before anything looks one
 * up. The profile decides which other controls are enabled and which of them Format reads. The
 * dialog writes no file itself; its caller reads FileName and Format once exec has returned
 * Accepted.
 */
#include "app/ui/charge_export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <span>

#include "app/ui/dialog_template.h"
#include "app/ui/dialog_units.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using D = ChargeExportDialog;

constexpr int kWidth = 250;
constexpr int kHeight = 230;

// id, kind, x, y, width, height (dialog units), text, fixed text, limit, options, buddy.
constexpr C kControls[] = {
    {1740, Kind::kGroup, 4, 4, 242, 200, S::kChargeExportCaption},
    {1721, Kind::kWrappedLabel, 10, 15, 230, 34, S::kChargeExportExplanation},
    {1741, Kind::kLabel, 10, 51, 120, 9, S::kChargeExportFileLabel, nullptr, 0, 0, D::kFileEdit},
    {D::kFileEdit, Kind::kEdit, 10, 61, 176, 12},
    {D::kBrowseButton, Kind::kPushButton, 190, 60, 50, 14, S::kChargeExportBrowse},
    {1742, Kind::kGroup, 10, 79, 230, 62, S::kChargeSeparatorGroup},
    {D::kOtherEdit, Kind::kEdit, 96, 124, 24, 12, kNoText, nullptr, 1},
    {1760, Kind::kGroup, 10, 145, 230, 54, S::kChargeExportProfileGroup},
    {D::kByteOrderMark, Kind::kCheck, 28, 184, 206, 10, S::kChargeExportByteOrderMark},
};

// The radio buttons, each group's first marked on opening as its entry says.
struct Radio {
  int id;
  int x, y, width, height;
  StringId text;
  bool marked;
};
// Places count from the dialog's corner, not the group box's, because the radios are children of
// the dialog. The last one ends at 16 + 78 = 94, two units before its edit field at 96.
constexpr Radio kSeparatorRadios[] = {
    {D::kComma, 16, 90, 110, 10, S::kChargeSeparatorComma, false},
    {D::kSemicolon, 16, 101, 110, 10, S::kChargeSeparatorSemicolon, false},
    {D::kTab, 16, 112, 110, 10, S::kChargeSeparatorTab, true},
    {D::kOther, 16, 125, 78, 10, S::kChargeSeparatorOther, false},
};
constexpr Radio kProfileRadios[] = {
    {D::kTextProfile, 16, 156, 218, 10, S::kChargeExportProfileText, true},
    {D::kCsvProfile, 16, 170, 218, 10, S::kChargeExportProfileCsv, false},
};

struct Button {
  int id;
  StringId text;
  int x;
};
// Both are 50 units wide: the first ends at 192, 4 before the second, which ends at 246, 4 short
// of kWidth.
constexpr Button kButtons[] = {{D::kOk, S::kCaptionOk, 142}, {D::kCancel, S::kCaptionCancel, 196}};
constexpr int kButtonTop = 210;

// "Archivo de texto (*.txt)|*.txt|Todos los archivos|*.*||" as Qt's filter:
// every description with its pattern.
QString QtFilter(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString pattern =
        parts[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : parts[i + 1];
    filters << (parts[i].contains(QLatin1Char('('))
                    ? parts[i]
                    : parts[i] + QStringLiteral(" (%1)").arg(pattern));
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

ChargeExportDialog::ChargeExportDialog(const QString& fileName, LocalPath localPath,
                                       QWidget* parent)
    : QDialog(parent), localPath_(std::move(localPath)) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Set before CreateControls, which derives its dialog units from font().
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kChargeExportCaption));
  CreateControls();
  Control<QLineEdit>(kFileEdit)->setText(fileName);
  // The radios were marked before their toggled signals were connected, so the first enabling
  // needs this call.
  EnableProfileControls();
}

void ChargeExportDialog::CreateControls() {
  const DialogUnits du(font());
  setFixedSize(du.Size(kWidth, kHeight));
  DialogTemplate::Create(this, kControls, du);
  for (std::span<const Radio> radios :
       {std::span<const Radio>(kSeparatorRadios), std::span<const Radio>(kProfileRadios)}) {
    // All radios share one parent, so without a button group for each set the separators and
    // profiles would exclude one another and only one of the six could be marked.
    auto* group = new QButtonGroup(this);
    for (const Radio& r : radios) {
      auto* radio = new QRadioButton(Text(r.text), this);
      radio->setObjectName(QString::number(r.id));
      radio->setGeometry(du.Rect(r.x, r.y, r.width, r.height));
      radio->setChecked(r.marked);
      group->addButton(radio, r.id);
    }
  }
  for (const Button& b : kButtons) {
    auto* button = new QPushButton(Text(b.text), this);
    button->setObjectName(QString::number(b.id));
    button->setGeometry(du.Rect(b.x, kButtonTop, 50, 14));
  }
  // Tab order: the file, the separators, the profile, the buttons.
  QWidget* previous = Control(kFileEdit);
  // Each control is linked to the one before it, so all must exist by now. Left to creation order,
  // Tab would reach the edit for another separator before the radios.
  for (int id : {kBrowseButton, kComma, kSemicolon, kTab, kOther, kOtherEdit, kTextProfile,
                 kCsvProfile, kByteOrderMark, kOk, kCancel}) {
    setTabOrder(previous, Control(id));
    previous = Control(id);
  }
  auto* ok = Control<QPushButton>(kOk);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Control<QPushButton>(kCancel), &QPushButton::clicked, this, &QDialog::reject);
  connect(Control<QPushButton>(kBrowseButton), &QPushButton::clicked, this,
          &ChargeExportDialog::Browse);
  // Typing another separator chooses it.
  connect(Control<QLineEdit>(kOtherEdit), &QLineEdit::textEdited, this,
          [this] { Control<QRadioButton>(kOther)->setChecked(true); });
  for (int id : {kTextProfile, kCsvProfile}) {
    connect(Control<QRadioButton>(id), &QRadioButton::toggled, this,
            &ChargeExportDialog::EnableProfileControls);
  }
}

// CSV has its own separator; the byte order mark belongs to it alone.
void ChargeExportDialog::EnableProfileControls() {
  const bool csv = Control<QRadioButton>(kCsvProfile)->isChecked();
  // The radios are siblings of group box 1742, so disabling the box alone would leave them usable.
  // Their marks stay, and the earlier separator applies again when the text profile returns.
  for (int id : {1742, kComma, kSemicolon, kTab, kOther, kOtherEdit}) {
    Control(id)->setEnabled(!csv);
  }
  Control(kByteOrderMark)->setEnabled(csv);
}

void ChargeExportDialog::Browse() {
  auto* edit = Control<QLineEdit>(kFileEdit);
  // An empty localPath_ would throw when called; the field's text then serves as it stands.
  const QString initial = localPath_ ? localPath_(edit->text()) : edit->text();
  QFileDialog dialog(this, Text(S::kChargeExportCaption), initial,
                     QtFilter(Text(S::kChargeExportFilter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setFileMode(QFileDialog::AnyFile);
  // An existing file is overwritten only after the dialog asked (Qt's default).
  if (!initial.isEmpty()) dialog.selectFile(initial);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edit->setText(dialog.selectedFiles().constFirst());
}

QString ChargeExportDialog::FileName() const {
  return Control<QLineEdit>(kFileEdit)->text();
}

QString ChargeExportDialog::Separator() const {
  if (Control<QRadioButton>(kComma)->isChecked()) return QStringLiteral(",");
  if (Control<QRadioButton>(kSemicolon)->isChecked()) return QStringLiteral(";");
  if (Control<QRadioButton>(kOther)->isChecked()) {
    // The first character typed; none gives the tab (the export's default),
    // not a zero byte that would end every line after its first field.
    const QList<uint> characters = Control<QLineEdit>(kOtherEdit)->text().toUcs4();
    if (characters.isEmpty()) return QString();
    // toUcs4 gives whole code points, so a character that takes two UTF-16 units is not cut in
    // half.
    const char32_t first = characters.constFirst();
    return QString::fromUcs4(&first, 1);
  }
  return QStringLiteral("\t");
}

ChargeExportFormat ChargeExportDialog::Format() const {
  ChargeExportFormat format;
  // The byte order mark is read in this branch alone: its box keeps its check while disabled, and
  // that must not reach the text format.
  if (Control<QRadioButton>(kCsvProfile)->isChecked()) {
    format.profile = ChargeExportFormat::Profile::kCsv;
    format.byteOrderMark = Control<QCheckBox>(kByteOrderMark)->isChecked();
    // Built from the character: gcc 12 warns falsely (-Wrestrict) on assigning ",".
    format.separator = std::string(1, ',');
    return format;
  }
  format.profile = ChargeExportFormat::Profile::kSeparatedText;
  format.separator = ToStd(Separator());
  return format;
}

}  // namespace lumo
