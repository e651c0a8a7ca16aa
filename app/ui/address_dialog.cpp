/*
 * Builds the dialog that edits one address record together with its optional speed dial slot. The
 * constructor lays out the controls from a static table, wires their signals and then fills them
 * from the record and the directory. From then on the typed values live only in the widgets; the
 * record and the slot are written when OK passes every check in accept, so a cancelled dialog
 * changes neither. The directory is only read, to suggest free codes and to detect a clash, and
 * entering the chosen slot there is left to the caller. Slots count from 0 inside the code, while
 * the user sees a code offset by kFirstCode.
 */
#include "app/ui/address_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>

#include "addressbook/speed_dial_directory.h"
#include "app/ui/dialog_template.h"
#include "app/ui/dialog_units.h"
#include "app/ui/speed_dial_in_use_dialog.h"
#include "dialing/number_filter.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using D = AddressDialog;

// Width and height are in dialog units; du.Size turns them into pixels for the template font.
constexpr int kWidth = 350;
constexpr int kHeight = 212;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kIconA = 1017;
constexpr int kIconB = 1138;
constexpr int kIcon = 48;
// Valid slots run from 0 to kSlots - 1. The number edit can hold values outside that range, so
// ShownSlot's result has to be clamped or checked before the directory is asked.
constexpr int kSlots = SpeedDialDirectory::kSlotCount;
constexpr int kFirstCode = SpeedDialDirectory::kFirstSpeedDialCode;

// Edits of slots 0..9 in rows of the address group: label and edit.
constexpr int kRowY[10] = {18, 32, 46, 60, 74, 88, 102, 116, 130, 144};
// Indexed by record slot like kRowY: the first eight texts take up to 40 characters, telephone and
// fax up to 30.
constexpr int kEditLimit[10] = {40, 40, 40, 40, 40, 40, 40, 40, 30, 30};

// clang-format off
const C kControls[] = {
    {1142, Kind::kGroup, 7, 4, 200, 158, S::kAddressGroup},
    {1143, Kind::kLabel, 13, kRowY[0], 54, 10, S::kDesignationLabel, nullptr, 0, 0, 1120},
    {1120, Kind::kEdit, 68, kRowY[0] - 1, 132, 12, kNoText, nullptr, kEditLimit[0]},
    {1144, Kind::kLabel, 13, kRowY[1], 54, 10, S::kCompanyLabel, nullptr, 0, 0, 1121},
    {1121, Kind::kEdit, 68, kRowY[1] - 1, 132, 12, kNoText, nullptr, kEditLimit[1]},
    {1145, Kind::kLabel, 13, kRowY[2], 54, 10, S::kDepartmentLabel, nullptr, 0, 0, 1122},
    {1122, Kind::kEdit, 68, kRowY[2] - 1, 132, 12, kNoText, nullptr, kEditLimit[2]},
    {1146, Kind::kLabel, 13, kRowY[3], 54, 10, S::kSurnameLabel, nullptr, 0, 0, 1123},
    {1123, Kind::kEdit, 68, kRowY[3] - 1, 132, 12, kNoText, nullptr, kEditLimit[3]},
    {1147, Kind::kLabel, 13, kRowY[4], 54, 10, S::kFirstNameLabel, nullptr, 0, 0, 1124},
    {1124, Kind::kEdit, 68, kRowY[4] - 1, 132, 12, kNoText, nullptr, kEditLimit[4]},
    {1148, Kind::kLabel, 13, kRowY[5], 54, 10, S::kStreetLabel, nullptr, 0, 0, 1125},
    {1125, Kind::kEdit, 68, kRowY[5] - 1, 132, 12, kNoText, nullptr, kEditLimit[5]},
    {1149, Kind::kLabel, 13, kRowY[6], 54, 10, S::kPostalCodeLabel, nullptr, 0, 0, 1126},
    {1126, Kind::kEdit, 68, kRowY[6] - 1, 132, 12, kNoText, nullptr, kEditLimit[6]},
    {1150, Kind::kLabel, 13, kRowY[7], 54, 10, S::kPlaceLabel, nullptr, 0, 0, 1127},
    {1127, Kind::kEdit, 68, kRowY[7] - 1, 132, 12, kNoText, nullptr, kEditLimit[7]},
    {1151, Kind::kLabel, 13, kRowY[8], 54, 10, S::kTelephoneLabel, nullptr, 0, 0, 1128},
    {1128, Kind::kEdit, 68, kRowY[8] - 1, 132, 12, kNoText, nullptr, kEditLimit[8]},
    {1152, Kind::kLabel, 13, kRowY[9], 54, 10, S::kFaxLabel, nullptr, 0, 0, 1129},
    {1129, Kind::kEdit, 68, kRowY[9] - 1, 132, 12, kNoText, nullptr, kEditLimit[9]},
    {1162, Kind::kGroup, 213, 4, 130, 52, S::kCommentGroup},
    {D::kComment, Kind::kMultiLineEdit, 219, 15, 118, 35, kNoText, nullptr, 80},
    {1154, Kind::kGroup, 213, 58, 130, 78, S::kLumoDataGroup},
    {1155, Kind::kLabel, 219, 70, 62, 10, S::kTransferNumberLabel, nullptr, 0, 0, D::kTransferNumber},
    {D::kTransferNumber, Kind::kEdit, 282, 69, 55, 12, kNoText, nullptr, 32},
    {1156, Kind::kLabel, 219, 84, 62, 10, S::kUserLabel, nullptr, 0, 0, D::kUser},
    {D::kUser, Kind::kEdit, 282, 83, 55, 12, kNoText, nullptr, 12},
    {1157, Kind::kLabel, 219, 98, 62, 10, S::kPasswordLabel, nullptr, 0, 0, D::kPassword},
    {D::kPassword, Kind::kPasswordEdit, 282, 97, 55, 12, kNoText, nullptr, 12},
    {1158, Kind::kLabel, 219, 111, 118, 10, S::kTransferProtocolLabel},
    {D::kVexio, Kind::kRadio, 225, 121, 50, 10, S::kVexioRadio},
    {D::kEurofile, Kind::kRadio, 280, 121, 57, 10, S::kEurofileRadio},
    {1159, Kind::kGroup, 213, 138, 130, 46, S::kLumoComGroup},
    {1160, Kind::kLabel, 219, 150, 62, 10, S::kTerminalNumberLabel, nullptr, 0, 0, D::kTerminalNumber},
    {D::kTerminalNumber, Kind::kEdit, 282, 149, 55, 12, kNoText, nullptr, 32},
    {1161, Kind::kLabel, 219, 166, 62, 10, S::kTerminalModeLabel, nullptr, 0, 0, D::kTerminalMode},
    {D::kTerminalMode, Kind::kComboEdit, 282, 164, 55, 13},
    {D::kSpeedDialBox, Kind::kCheck, 13, 168, 90, 10, S::kSpeedDialBox},
    {D::kSpeedDialNumber, Kind::kDigitsEdit, 104, 167, 20, 12, kNoText, nullptr, 2},
    {D::kSpeedDialArrows, Kind::kUpDown, 124, 167, 9, 12},
    {kIconA, Kind::kIconButton, 150, 166, 16, 14, kNoText, nullptr, 0, DialogTemplate::kHidden, 0, kIcon},
    {kIconB, Kind::kIconButton, 170, 166, 16, 14, kNoText, nullptr, 0, DialogTemplate::kHidden, 0, kIcon},
    {kOk, Kind::kPushButton, 227, 191, 56, 14, S::kCaptionOk},
    {kCancel, Kind::kPushButton, 287, 191, 56, 14, S::kCaptionCancel},
};
// clang-format on

// A format's "%d" and "%s" fields filled in order.
QString Filled(QString format, const QStringList& values) {
  // Each pass fills the leftmost field still left, whichever of the two kinds it is, so the order
  // of the values must match the order of the fields in the text.
  for (const QString& value : values) {
    const qsizetype d = format.indexOf(QStringLiteral("%d"));
    const qsizetype s = format.indexOf(QStringLiteral("%s"));
    // indexOf gives -1 for a kind that is absent, so std::min may only be used when both were
    // found; otherwise -1 would win over a real position.
    qsizetype at = d < 0 ? s : (s < 0 ? d : std::min(d, s));
    // No field left: surplus values are dropped. In the opposite case, fields without a value stay
    // in the text as they are.
    if (at < 0) break;
    format.replace(at, 2, value);
  }
  return format;
}

// The record slots that, without a designation, make an address incomplete:
// company, department, surname, first name, street, postal code, place, fax
// and comment.
constexpr AddressRecord::Slot kAddressDetails[] = {
    AddressRecord::kCompany,   AddressRecord::kDepartment, AddressRecord::kSurname,
    AddressRecord::kFirstName, AddressRecord::kStreet,     AddressRecord::kPostalCode,
    AddressRecord::kPlace,     AddressRecord::kFax,        AddressRecord::kComment};

}  // namespace

// A negative slot means the address has no speed dial. openedSlot_ keeps the slot the dialog was
// opened with, so that ChosenSlot can tell the address's own code from one used by another entry.
AddressDialog::AddressDialog(AddressRecord& record, const SpeedDialDirectory& directory, int& slot,
                             const std::vector<std::string>& terminalModes, QWidget* parent)
    : QDialog(parent), record_(record), directory_(directory), slot_(slot), openedSlot_(slot) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kAddressDialogTitle));
  // Must follow setFont, because the units are measured from the dialog's font.
  const DialogUnits du(font());
  setFixedSize(du.Size(kWidth, kHeight));
  DialogTemplate::Create(this, kControls, du);
  for (int id : {kIconA, kIconB}) DialogTemplate::Find(this, id)->setEnabled(false);

  auto* modes = DialogTemplate::Find<QComboBox>(this, kTerminalMode);
  // The modes go in before ShowRecord runs: an empty combo box selects the first item added to it,
  // and that would replace the record's mode in the edit field.
  for (const std::string& mode : terminalModes) modes->addItem(FromStd(mode));
  auto* ok = DialogTemplate::Find<QPushButton>(this, kOk);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &AddressDialog::accept);
  connect(DialogTemplate::Find<QPushButton>(this, kCancel), &QPushButton::clicked, this,
          &AddressDialog::reject);
  auto* box = DialogTemplate::Find<QCheckBox>(this, kSpeedDialBox);
  connect(box, &QCheckBox::toggled, this, &AddressDialog::EnableSpeedDial);
  QWidget* arrows = DialogTemplate::Find(this, kSpeedDialArrows);
  // The two buttons are found by object name, so "up" and "down" must match the names given where
  // the up-down control is created.
  connect(arrows->findChild<QToolButton*>(QStringLiteral("up")), &QToolButton::clicked, this,
          &AddressDialog::StepUp);
  connect(arrows->findChild<QToolButton*>(QStringLiteral("down")), &QToolButton::clicked, this,
          &AddressDialog::StepDown);
  // The arrow keys in the number step as the arrows do.
  DialogTemplate::Find(this, kSpeedDialNumber)->installEventFilter(this);
  // Comes last, since it looks up the controls by id and relies on the list of modes being filled.
  ShowRecord();
}

bool AddressDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      watched == DialogTemplate::Find(this, kSpeedDialNumber)) {
    // The cast is valid only because the condition above has already established a key press.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      if (key == Qt::Key_Up) StepUp();
      if (key == Qt::Key_Down) StepDown();
      // Returning true consumes the key, so the edit itself does not handle it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// For single-line edits only; the comment and the terminal mode are other widget types and are
// read separately.
QString AddressDialog::EditText(int id) const {
  return DialogTemplate::Find<QLineEdit>(this, id)->text();
}

void AddressDialog::ShowRecord() {
  // The record slots before kComment map to consecutive control ids from kFirstEdit. A change to
  // the slot order or to these ids must be made in both places, as TakeRecord and accept use the
  // same sum.
  for (int i = 0; i < AddressRecord::kComment; ++i) {
    DialogTemplate::Find<QLineEdit>(this, kFirstEdit + i)->setText(FromStd(record_.At(i)));
  }
  DialogTemplate::Find<QPlainTextEdit>(this, kComment)
      ->setPlainText(FromStd(record_[AddressRecord::kComment]));
  DialogTemplate::Find<QLineEdit>(this, kTransferNumber)
      ->setText(FromStd(record_[AddressRecord::kTransferNumber]));
  DialogTemplate::Find<QLineEdit>(this, kUser)->setText(FromStd(record_[AddressRecord::kUser]));
  DialogTemplate::Find<QLineEdit>(this, kPassword)
      ->setText(FromStd(record_[AddressRecord::kPassword]));
  // Only "E" selects the second protocol. Any other value, an empty one included, shows as the
  // first and is stored as "A" on OK.
  const bool eurofile = record_[AddressRecord::kTransferProtocol] == "E";
  DialogTemplate::Find<QRadioButton>(this, eurofile ? kEurofile : kVexio)->setChecked(true);
  DialogTemplate::Find<QLineEdit>(this, kTerminalNumber)
      ->setText(FromStd(record_[AddressRecord::kTerminalNumber]));
  DialogTemplate::Find<QComboBox>(this, kTerminalMode)
      ->setEditText(FromStd(record_[AddressRecord::kTerminalMode]));

  auto* box = DialogTemplate::Find<QCheckBox>(this, kSpeedDialBox);
  if (slot_ < 0) {
    box->setChecked(false);
    // The code is filled in even though the box is off, so ticking it offers a free one at once.
    // With no free slot the first code is shown, and ChosenSlot deals with the clash on OK.
    const int free = directory_.FirstFree();
    ShowSlot(free < 0 ? 0 : free);
  } else {
    box->setChecked(true);
    ShowSlot(slot_);
    auto* telephone = DialogTemplate::Find<QLineEdit>(this, kFirstEdit + AddressRecord::kTelephone);
    // The directory's number only fills a gap; a telephone number in the record takes precedence.
    if (telephone->text().isEmpty()) telephone->setText(FromStd(directory_.GetNumber(slot_)));
  }
  // Needed in addition to the toggled signal, which is not sent when setChecked leaves the state
  // unchanged.
  EnableSpeedDial();
}

void AddressDialog::EnableSpeedDial() {
  const bool on = DialogTemplate::Find<QCheckBox>(this, kSpeedDialBox)->isChecked();
  DialogTemplate::Find(this, kSpeedDialNumber)->setEnabled(on);
  DialogTemplate::Find(this, kSpeedDialArrows)->setEnabled(on);
}

// The number shown - 50; a text that is not a number counts as 0.
int AddressDialog::ShownSlot() const {
  // 57 gives slot 7, while an empty text gives -50.
  return EditText(kSpeedDialNumber).toInt() - kFirstCode;
}

void AddressDialog::ShowSlot(int slot) {
  DialogTemplate::Find<QLineEdit>(this, kSpeedDialNumber)
      ->setText(QString::number(slot + kFirstCode));
}

void AddressDialog::StepUp() {
  // The clamp gives the search a valid start: with 12 shown, ShownSlot is -38 and the search
  // begins at slot 0. A negative result leaves the shown number as it is.
  const int next = directory_.NextFreeAbove(std::clamp(ShownSlot(), 0, kSlots - 1));
  if (next >= 0) ShowSlot(next);
}

void AddressDialog::StepDown() {
  const int next = directory_.NextFreeBelow(std::clamp(ShownSlot(), 0, kSlots - 1));
  if (next >= 0) ShowSlot(next);
}

// The reverse of ShowRecord. It overwrites the fields without checking them, so accept calls it
// only after its last possible refusal.
void AddressDialog::TakeRecord() {
  for (int i = 0; i < AddressRecord::kComment; ++i) record_.At(i) = ToStd(EditText(kFirstEdit + i));
  record_[AddressRecord::kComment] =
      ToStd(DialogTemplate::Find<QPlainTextEdit>(this, kComment)->toPlainText());
  record_[AddressRecord::kTransferNumber] = ToStd(EditText(kTransferNumber));
  record_[AddressRecord::kUser] = ToStd(EditText(kUser));
  record_[AddressRecord::kPassword] = ToStd(EditText(kPassword));
  const bool eurofile = DialogTemplate::Find<QRadioButton>(this, kEurofile)->isChecked();
  record_[AddressRecord::kTransferProtocol].assign(1, eurofile ? 'E' : 'A');
  record_[AddressRecord::kTerminalNumber] = ToStd(EditText(kTerminalNumber));
  record_[AddressRecord::kTerminalMode] =
      ToStd(DialogTemplate::Find<QComboBox>(this, kTerminalMode)->currentText());
}

// Returns the slot to use, or kStay when the user has to correct something. It may show messages
// and the clash dialog, but stores nothing.
int AddressDialog::ChosenSlot(const std::string& telephone) {
  // Differs from -1, which accept uses for an address without a speed dial; accept tests for slot
  // < -1.
  constexpr int kStay = -2;
  int chosen = ShownSlot();
  if (chosen < 0 || chosen >= kSlots) {
    ShowMessage(MessageId::kInvalidSpeedDial, Tone::kWarning, ButtonSet::kOk);
    return kStay;
  }
  // The address's own slot counts as used in the directory, so without the second test keeping the
  // code unchanged would raise a clash.
  if (!directory_.IsUsed(chosen) || chosen == openedSlot_) return chosen;
  // The values are, in order, the code, the number stored there now and the new number.
  const QString data = Filled(Text(S::kSpeedDialClashData),
                              {QString::number(chosen + kFirstCode),
                               FromStd(directory_.GetNumber(chosen)), FromStd(telephone)});
  SpeedDialInUseDialog clash(data, this);
  switch (clash.exec()) {
    case SpeedDialInUseDialog::kNextFree: {
      const int above = directory_.NextFreeAbove(chosen);
      if (above < 0) return chosen;  // none free: its old number is replaced
      const QString code = QString::number(above + kFirstCode);
      ShowMessageText(ToStd(Filled(Text(MessageId::kSpeedDialMemory), {code})),
                      ToStd(Filled(ExplanationText(MessageId::kSpeedDialMemory), {code})),
                      Tone::kSuccess, ButtonSet::kOk);
      return above;
    }
    case SpeedDialInUseDialog::kOverwrite:
      return chosen;
    // Any other outcome of the clash dialog keeps the address dialog open with its entries.
    default:
      return kStay;
  }
}

// Every refusal returns before QDialog::accept, which leaves the dialog open and the record
// untouched.
void AddressDialog::accept() {
  const std::string designation = ToStd(EditText(kFirstEdit + AddressRecord::kDesignation));
  const std::string telephone = ToStd(EditText(kFirstEdit + AddressRecord::kTelephone));
  // The filter only decides whether anything dialable is left; TakeRecord stores the text as
  // typed.
  if (FilterNumber(telephone, kFilterDigits).empty()) {
    ShowMessage(MessageId::kInvalidNumber, Tone::kWarning, ButtonSet::kOk);
    return;
  }
  int slot = -1;
  if (!DialogTemplate::Find<QCheckBox>(this, kSpeedDialBox)->isChecked()) {
    // Without a speed dial the designation is mandatory. With one it may be empty, and the user is
    // asked only if other details were entered, so a bare number with a code passes without a
    // question.
    if (designation.empty()) {
      ShowMessage(MessageId::kNoDesignation, Tone::kWarning, ButtonSet::kOk);
      return;
    }
  } else {
    if (designation.empty()) {
      const bool details = std::any_of(
          std::begin(kAddressDetails), std::end(kAddressDetails), [this](AddressRecord::Slot s) {
            if (s == AddressRecord::kComment) {
              return !DialogTemplate::Find<QPlainTextEdit>(this, kComment)->toPlainText().isEmpty();
            }
            return !EditText(kFirstEdit + s).isEmpty();
          });
      // The && order matters: the question appears only when details is true, and anything but OK
      // returns to the dialog.
      if (details && ShowMessage(MessageId::kAddressIncomplete, Tone::kNote,
                                 ButtonSet::kOkCancel) != MessageResult::kOk) {
        return;
      }
    }
    slot = ChosenSlot(telephone);
    if (slot < -1) return;
  }
  TakeRecord();
  // Either the chosen slot or -1 when the box is off, which tells the caller that the address has
  // no speed dial now.
  slot_ = slot;
  QDialog::accept();
}

}  // namespace lumo
