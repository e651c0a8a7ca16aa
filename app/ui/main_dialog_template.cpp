/*
 * Builds the main window's controls from one constant table, where each row gives an id, a kind, a
 * rectangle in dialog units and a text or icon. Create walks the table in order, lets MakeWidget
 * turn the kind into a configured Qt widget, then sets the object name and geometry itself.
 * Widgets are direct children of the client widget, which owns them; group boxes are siblings of
 * the controls they frame, not parents. Nothing is connected to signals or filled with data here,
 * so the result is a bare window that other code brings to life through the ids.
 */
#include "app/ui/main_dialog_template.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

using Kind = MainDialogTemplate::Kind;
using Control = MainDialogTemplate::Control;
using C = ControlId;
using S = StringId;

// A picture without an id.
constexpr std::optional<ControlId> kPicture;

// Extension columns of the panel "Estado". The lamps start empty: they show
// nothing until the telephone system has reported.
constexpr int kColumnX[4] = {262, 288, 314, 340};

// clang-format off
const Control kControls[] = {
    // Address book area.
    {C::kAddressBookGroup,  Kind::kGroup,       5,               14,  190, 204, S::kAddressBookGroup,  0,  nullptr},
    {C::kAddressList,       Kind::kAddressList, 11,              25,  178, 166, kNoText,               0,  nullptr},
    {C::kNewAddress,        Kind::kIconButton,  11,              195, 26,  18,  kNoText,               46, nullptr},
    {C::kDeleteMark,        Kind::kCheckButton, 40,              195, 26,  18,  kNoText,               45, nullptr},
    {C::kEditAddress,       Kind::kIconButton,  69,              195, 26,  18,  kNoText,               50, nullptr},
    {C::kSearchAddress,     Kind::kIconButton,  98,              195, 26,  18,  kNoText,               47, nullptr},
    // Extension panel.
    {C::kExtensionPanel,    Kind::kGroup,       201,             14,  195, 84,  S::kExtensionPanel,    0,  nullptr},
    {C::kExtensionLabel,    Kind::kStatic,      207,             26,  52,  8,   S::kExtensionLabel,    0,  nullptr},
    {C::kExtensionNumber1,  Kind::kNumber,      kColumnX[0],     26,  14,  8,   kNoText,               0,  "1"},
    {C::kExtensionNumber2,  Kind::kNumber,      kColumnX[1],     26,  14,  8,   kNoText,               0,  "2"},
    {C::kExtensionNumber3,  Kind::kNumber,      kColumnX[2],     26,  14,  8,   kNoText,               0,  "3"},
    {C::kExtensionNumber4,  Kind::kNumber,      kColumnX[3],     26,  14,  8,   kNoText,               0,  "4"},
    {C::kActiveExtension1,  Kind::kRadio,       kColumnX[0] + 2, 36,  10,  10,  kNoText,               0,  nullptr},
    {C::kActiveExtension2,  Kind::kRadio,       kColumnX[1] + 2, 36,  10,  10,  kNoText,               0,  nullptr},
    {C::kActiveExtension3,  Kind::kRadio,       kColumnX[2] + 2, 36,  10,  10,  kNoText,               0,  nullptr},
    {C::kActiveExtension4,  Kind::kRadio,       kColumnX[3] + 2, 36,  10,  10,  kNoText,               0,  nullptr},
    {C::kLamp1,             Kind::kLamp,        kColumnX[0] + 1, 48,  12,  10,  kNoText,               0,  nullptr},
    {C::kLamp2,             Kind::kLamp,        kColumnX[1] + 1, 48,  12,  10,  kNoText,               0,  nullptr},
    {C::kLamp3,             Kind::kLamp,        kColumnX[2] + 1, 48,  12,  10,  kNoText,               0,  nullptr},
    {C::kLamp4,             Kind::kLamp,        kColumnX[3] + 1, 48,  12,  10,  kNoText,               0,  nullptr},
    {kPicture,              Kind::kLegendLamp,  207,             62,  10,  9,   kNoText,               13, nullptr},
    {C::kLegendBusy,        Kind::kStatic,      219,             63,  40,  8,   S::kLegendBusy,        0,  nullptr},
    {kPicture,              Kind::kLegendLamp,  262,             62,  10,  9,   kNoText,               14, nullptr},
    {C::kLegendRinging,     Kind::kStatic,      274,             63,  40,  8,   S::kLegendRinging,     0,  nullptr},
    {kPicture,              Kind::kLegendLamp,  318,             62,  10,  9,   kNoText,               15, nullptr},
    {C::kLegendIdle,        Kind::kStatic,      330,             63,  40,  8,   S::kLegendIdle,        0,  nullptr},
    {C::kInternalCallLabel, Kind::kStatic,      207,             80,  54,  8,   S::kInternalCallLabel, 0,  nullptr},
    {C::kInternalCall1,     Kind::kPushButton,  kColumnX[0],     77,  14,  14,  kNoText,               0,  "1"},
    {C::kInternalCall2,     Kind::kPushButton,  kColumnX[1],     77,  14,  14,  kNoText,               0,  "2"},
    {C::kInternalCall3,     Kind::kPushButton,  kColumnX[2],     77,  14,  14,  kNoText,               0,  "3"},
    {C::kInternalCall4,     Kind::kPushButton,  kColumnX[3],     77,  14,  14,  kNoText,               0,  "4"},
    {C::kCallAll,           Kind::kPushButton,  364,             77,  26,  14,  S::kCallAllButton,     0,  nullptr},
    // Status report area.
    {C::kStatusReportGroup, Kind::kGroup,       201,             101, 195, 117, S::kStatusReportGroup, 0,  nullptr},
    {C::kStatusReport,      Kind::kStatusList,  207,             112, 183, 70,  kNoText,               0,  nullptr},
    {C::kNumberField,       Kind::kEdit,        207,             190, 108, 13,  kNoText,               0,  nullptr},
    {C::kDial,              Kind::kIconButton,  327,             186, 26,  18,  kNoText,               18, nullptr},
    {C::kDialLabel,         Kind::kNumber,      322,             206, 36,  8,   S::kDialLabel,         0,  nullptr},
    {C::kHangUp,            Kind::kIconButton,  362,             186, 26,  18,  kNoText,               19, nullptr},
    {C::kHangUpLabel,       Kind::kNumber,      357,             206, 36,  8,   S::kHangUpLabel,       0,  nullptr},
};
// clang-format on

QString ControlText(const Control& c) {
  // A fixed text wins over the string id and is used as it stands, as with the digits "1" to "4".
  // Rows with neither give an empty string, so their labels start blank.
  if (c.fixedText) return QString::fromUtf8(c.fixedText);
  return c.text != kNoText ? Text(c.text) : QString();
}

// Applies only what depends on the kind; name, position and stacking are left to Create. A new
// kind needs its own case here, because Create uses the returned pointer at once.
QWidget* MakeWidget(const Control& c, QWidget* client) {
  switch (c.kind) {
    case Kind::kGroup:
      return new QGroupBox(ControlText(c), client);
    case Kind::kStatic:
      return new QLabel(ControlText(c), client);
    case Kind::kNumber: {
      auto* label = new QLabel(ControlText(c), client);
      // Centring keeps a caption under or over its partner: the dial button spans 327 to 353 and
      // its label 322 to 358, so both have their middle at 340.
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      return label;
    }
    case Kind::kRadio:
      // Radio buttons with the same parent exclude each other in Qt, so the four extension buttons
      // form one group without a QButtonGroup. Another radio row in the table would join that
      // group. None is checked here.
      return new QRadioButton(client);
    case Kind::kLamp:
    case Kind::kLegendLamp: {
      auto* lamp = new QLabel(client);
      lamp->setAlignment(Qt::AlignCenter);
      if (c.iconId) lamp->setPixmap(IconLibrary::Pixmap(c.iconId, QSize(16, 16)));
      // Set even when the icon id is 0, so a lamp without a picture still carries a readable
      // "iconId".
      lamp->setProperty("iconId", c.iconId);
      return lamp;
    }
    case Kind::kIconButton:
    case Kind::kCheckButton: {
      auto* button = new QPushButton(client);
      button->setIcon(IconLibrary::Icon(c.iconId));
      button->setIconSize(QSize(16, 16));
      // A check button stays down after a click until it is clicked again; a plain icon button
      // springs back.
      button->setCheckable(c.kind == Kind::kCheckButton);
      // Inside a QDialog, push buttons are auto-default unless told otherwise, and Enter in the
      // number field could then click one of them.
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kPushButton: {
      auto* button = new QPushButton(ControlText(c), client);
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kAddressList: {
      auto* list = new QTreeView(client);
      list->setRootIsDecorated(false);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      // Editing starts with a click on a row already selected or with the platform's edit key, not
      // with a double click. The model must also flag the item as editable.
      list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
      // The view measures one row and uses that height throughout, which saves work on long lists
      // but requires rows of equal height.
      list->setUniformRowHeights(true);
      list->setIconSize(QSize(16, 16));
      // The view shows no menu itself; it emits customContextMenuRequested, and a menu appears
      // only if something is connected to that signal.
      list->setContextMenuPolicy(Qt::CustomContextMenu);
      return list;
    }
    case Kind::kStatusList: {
      auto* list = new QTreeView(client);
      list->setRootIsDecorated(false);
      list->setUniformRowHeights(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      list->header()->setSectionsClickable(false);  // no sort header
      // Unlike the address list, a right click here is passed on to the parent widget.
      list->setContextMenuPolicy(Qt::NoContextMenu);
      return list;
    }
    case Kind::kEdit:
      return new QLineEdit(client);
  }
  return nullptr;
}

}  // namespace

// Call it once for each client and before the client is shown: Qt keeps children added to a
// visible parent hidden until they are shown explicitly, and a second call would create every
// control again.
void MainDialogTemplate::Create(QWidget* client, const DialogUnits& units) {
  // Creation order is also Qt's default Tab order, so moving a row in the table changes how the
  // keyboard focus travels.
  for (const Control& c : kControls) {
    QWidget* widget = MakeWidget(c, client);
    // CMainDlg::Control finds a widget by this name, the id as a decimal number, so ids must be
    // unique. The legend pictures have no id and stay unnamed.
    if (c.id) widget->setObjectName(QString::number(ToInt(*c.id)));
    // Converts dialog units to pixels. In the first extension column, the number (262, width 14),
    // radio button (264, width 10) and lamp (263, width 12) all centre on 269, so a changed width
    // needs a matching offset.
    widget->setGeometry(units.Rect(c.x, c.y, c.width, c.height));
    // Group boxes lie behind the controls they frame.
    if (c.kind == Kind::kGroup) widget->lower();
  }
}

}  // namespace lumo
