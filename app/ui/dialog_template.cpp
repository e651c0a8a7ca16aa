/*
 * Builds the controls of a dialog from a table in two passes. The first has MakeWidget choose the
 * widget for each row's kind, then names, places and, if asked, hides it. The second joins labels
 * to their buddies, which works only once all controls exist, since a label usually stands before
 * its field in the table. The widgets belong to the parent, and their object names are what Find
 * searches for.
 */
#include "app/ui/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using Control = DialogTemplate::Control;

// A fixed text wins over the string table; with neither the control gets an empty text.
QString ControlText(const Control& c) {
  if (c.fixedText) return QString::fromUtf8(c.fixedText);
  return c.text != kNoText ? Text(c.text) : QString();
}

QLineEdit* MakeEdit(const Control& c, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  if (c.limit > 0) edit->setMaxLength(c.limit);
  if (c.options & DialogTemplate::kRightAligned) edit->setAlignment(Qt::AlignRight);
  if (c.kind == Kind::kDigitsEdit) {
    // The asterisk lets the field be empty. Typing "12a" leaves "12", because the validator
    // refuses the letter.
    static const QRegularExpression kDigits(QStringLiteral("[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(kDigits, edit));
  }
  return edit;
}

QLabel* MakeLabel(const Control& c, QWidget* parent) {
  auto* label = new QLabel(ControlText(c), parent);
  // Keeps Qt from guessing the format, so a text with angle brackets is shown as it is and not
  // read as markup.
  label->setTextFormat(Qt::PlainText);
  switch (c.kind) {
    case Kind::kCentredLabel:
      label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
      label->setWordWrap(true);
      break;
    case Kind::kWrappedLabel:
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      break;
    case Kind::kInfoText:
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      label->setMargin(2);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      break;
    // Plain labels come here: one line, centred in height, without wrapping.
    default:
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      break;
  }
  return label;
}

QComboBox* MakeComboEdit(const Control& c, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // What the user types stays in the field; the list is the program's.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setDuplicatesEnabled(false);
  // The line edit exists only once the combo box is editable, so this has to follow setEditable.
  if (c.limit > 0) combo->lineEdit()->setMaxLength(c.limit);
  // Typing completes nothing by itself: a typed MSN is taken as typed.
  combo->setCompleter(nullptr);
  return combo;
}

QPlainTextEdit* MakeMultiLineEdit(const Control& c, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  // Tab moves on to the next control instead of entering a tab character.
  edit->setTabChangesFocus(true);
  if (c.limit > 0) {
    const int limit = c.limit;
    // QPlainTextEdit has no maximum length of its own, so the text is cut after each change. With
    // a limit of 100, pasting 130 characters keeps the first 100. Setting the text emits
    // textChanged again, but that second run finds 100 characters and returns. The cursor is moved
    // because setPlainText puts it at the start. The limit is captured by value, so the table row
    // need not outlive the call.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
      const QString text = edit->toPlainText();
      if (text.size() <= limit) return;
      edit->setPlainText(text.left(limit));
      edit->moveCursor(QTextCursor::End);
    });
  }
  return edit;
}

// Two arrow buttons one above the other, named "up" and "down".
QWidget* MakeUpDown(QWidget* parent) {
  auto* arrows = new QWidget(parent);
  auto* layout = new QVBoxLayout(arrows);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (auto [name, arrow] : {std::pair{"up", Qt::UpArrow}, std::pair{"down", Qt::DownArrow}}) {
    auto* button = new QToolButton(arrows);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    // Holding a button down keeps stepping, and without focus of its own it leaves the cursor in
    // the field being edited.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Both buttons grow with the widget and share its height: at 20 pixels each gets 10.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
  }
  return arrows;
}

QWidget* MakeWidget(const Control& c, QWidget* parent) {
  switch (c.kind) {
    case Kind::kGroup:
      return new QGroupBox(ControlText(c), parent);
    case Kind::kLabel:
    case Kind::kCentredLabel:
    case Kind::kWrappedLabel:
    case Kind::kInfoText:
      return MakeLabel(c, parent);
    case Kind::kEdit:
    case Kind::kDigitsEdit:
      return MakeEdit(c, parent);
    case Kind::kCheck:
      return new QCheckBox(ControlText(c), parent);
    case Kind::kCheckTextLeft: {
      auto* check = new QCheckBox(ControlText(c), parent);
      // Reversing the direction moves the box to the right of its text.
      check->setLayoutDirection(Qt::RightToLeft);
      return check;
    }
    case Kind::kDropDown:
      return new QComboBox(parent);
    case Kind::kComboEdit:
      return MakeComboEdit(c, parent);
    case Kind::kPushButton: {
      auto* button = new QPushButton(ControlText(c), parent);
      // In a QDialog push buttons are auto-default, and Enter would press the focused one; a
      // dialog wanting a default button has to set it itself.
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kIconButton: {
      auto* button = new QPushButton(parent);
      button->setIcon(IconLibrary::Icon(c.iconId));
      button->setIconSize(QSize(16, 16));
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kProgress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case Kind::kTabs:
      return new QTabWidget(parent);
    case Kind::kRadio:
      return new QRadioButton(ControlText(c), parent);
    case Kind::kMultiLineEdit:
      return MakeMultiLineEdit(c, parent);
    case Kind::kPasswordEdit: {
      QLineEdit* edit = MakeEdit(c, parent);
      edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case Kind::kUpDown:
      return MakeUpDown(parent);
  }
  // Create uses the result without a null check, so a new Kind needs its case above.
  return nullptr;
}

}  // namespace

void DialogTemplate::Create(QWidget* parent, std::span<const Control> controls,
                            const DialogUnits& units) {
  for (const Control& c : controls) {
    QWidget* widget = MakeWidget(c, parent);
    // Controls with id -1 stay unnamed and cannot be found by Find.
    if (c.id >= 0) widget->setObjectName(QString::number(c.id));
    widget->setGeometry(units.Rect(c.x, c.y, c.width, c.height));
    if (c.options & kHidden) widget->hide();
    // Puts the frame beneath its siblings, so it covers none of the controls inside it. Of two
    // overlapping groups the later one in the table lies behind the earlier.
    if (c.kind == Kind::kGroup) widget->lower();
  }
  for (const Control& c : controls) {
    if (!c.buddy) continue;
    // A label needs an id of its own to get a buddy: with -1 it has no name, Find gives null and
    // the row is passed over. The same happens if the control is not a QLabel.
    auto* label = Find<QLabel>(parent, c.id);
    if (label) label->setBuddy(Find(parent, c.buddy));
  }
}

}  // namespace lumo
