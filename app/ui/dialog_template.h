#pragma once

#include <QWidget>
#include <span>

#include "app/ui/qt_text.h"

namespace lumo {

class DialogUnits;

// A dialog template as a table: every control with its id, kind, place and
// size in dialog units, its text and the options of its kind. Create makes
// the controls as direct children of one widget, in table order (which is
// also the tab order), each named by its id (objectName "1300" and so on), so
// that a dialog finds them by id. Group boxes lie behind the controls they
// frame.
class DialogTemplate {
 public:
  enum class Kind {
    kGroup,          // group box
    kLabel,          // static text, left-aligned, one line
    kCentredLabel,   // static text, centred, wrapped
    kWrappedLabel,   // static text, wrapped over several lines
    kInfoText,       // framed text field, wrapped, read-only
    kEdit,           // one-line edit
    kDigitsEdit,     // one-line edit that takes digits only
    kCheck,          // automatic check box, text on the right
    kCheckTextLeft,  // automatic check box, text on the left
    kDropDown,       // drop-down list
    kComboEdit,      // combo box with an edit field and a sorted list
    kPushButton,
    kIconButton,     // push button showing the icon
    kProgress,       // progress bar 0..100
    kTabs,           // tab control
    kRadio,          // automatic radio button; the radios of a dialog form one group
    kMultiLineEdit,  // edit of several lines (the limit is kept as the user types)
    kPasswordEdit,   // one-line edit showing its characters hidden
    kUpDown,         // up-down arrows: two buttons, "up" and "down"
  };

  // Options of a control.
  enum Option : unsigned {
    kNone = 0,
    kHidden = 1 << 0,
    kRightAligned = 1 << 1,  // edits
  };

  struct Control {
    int id;  // -1 for texts and frames that nothing refers to
    Kind kind;
    int x, y, width, height;
    StringId text = kNoText;
    const char* fixedText = nullptr;  // texts that are not in the string table ("1".."4")
    int limit = 0;                    // edits: the most characters they take; 0: no limit
    unsigned options = kNone;
    int buddy = 0;  // labels: the control their mnemonic moves the focus to
    int iconId = 0;
  };

  static void Create(QWidget* parent, std::span<const Control> controls, const DialogUnits& units);

  // A direct child of the widget by its id.
  template <typename T = QWidget>
  static T* Find(const QWidget* parent, int id) {
    return parent->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }
};

}  // namespace lumo
