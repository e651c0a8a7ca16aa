#include "app/ui/main_dialog_template.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

using Kind = MainDialogTemplate::Kind;
using Control = MainDialogTemplate::Control;

// Extension columns of the panel "Estado".
constexpr int kColumnX[4] = {262, 288, 314, 340};

// clang-format off
const Control kControls[] = {
    // Address book area.
    {1039, Kind::kGroup,       5,  14, 190, 204, StringId::kAddressBookGroup, 0, nullptr},
    {1022, Kind::kAddressList, 11, 25, 178, 166, kNoText, 0, nullptr},
    {1033, Kind::kIconButton,  11, 195, 26, 18, kNoText, 46, nullptr},
    {1034, Kind::kCheckButton, 40, 195, 26, 18, kNoText, 45, nullptr},
    {1035, Kind::kIconButton,  69, 195, 26, 18, kNoText, 50, nullptr},
    {1036, Kind::kIconButton,  98, 195, 26, 18, kNoText, 47, nullptr},
    // Extension panel.
    {1040, Kind::kGroup,      201, 14, 195, 84, StringId::kExtensionPanel, 0, nullptr},
    {1041, Kind::kStatic,     207, 26, 52, 8, StringId::kExtensionLabel, 0, nullptr},
    {1721, Kind::kNumber,     kColumnX[0], 26, 14, 8, kNoText, 0, "1"},
    {1722, Kind::kNumber,     kColumnX[1], 26, 14, 8, kNoText, 0, "2"},
    {1723, Kind::kNumber,     kColumnX[2], 26, 14, 8, kNoText, 0, "3"},
    {1724, Kind::kNumber,     kColumnX[3], 26, 14, 8, kNoText, 0, "4"},
    {1013, Kind::kRadio,      kColumnX[0] + 2, 36, 10, 10, kNoText, 0, nullptr},
    {1014, Kind::kRadio,      kColumnX[1] + 2, 36, 10, 10, kNoText, 0, nullptr},
    {1015, Kind::kRadio,      kColumnX[2] + 2, 36, 10, 10, kNoText, 0, nullptr},
    {1016, Kind::kRadio,      kColumnX[3] + 2, 36, 10, 10, kNoText, 0, nullptr},
    {1023, Kind::kLamp,       kColumnX[0] + 1, 48, 12, 10, kNoText, 15, nullptr},
    {1024, Kind::kLamp,       kColumnX[1] + 1, 48, 12, 10, kNoText, 15, nullptr},
    {1025, Kind::kLamp,       kColumnX[2] + 1, 48, 12, 10, kNoText, 15, nullptr},
    {1026, Kind::kLamp,       kColumnX[3] + 1, 48, 12, 10, kNoText, 15, nullptr},
    {-1,   Kind::kLegendLamp, 207, 62, 10, 9, kNoText, 13, nullptr},
    {1042, Kind::kStatic,     219, 63, 40, 8, StringId::kLegendBusy, 0, nullptr},
    {-1,   Kind::kLegendLamp, 262, 62, 10, 9, kNoText, 14, nullptr},
    {1043, Kind::kStatic,     274, 63, 40, 8, StringId::kLegendRinging, 0, nullptr},
    {-1,   Kind::kLegendLamp, 318, 62, 10, 9, kNoText, 15, nullptr},
    {1044, Kind::kStatic,     330, 63, 40, 8, StringId::kLegendIdle, 0, nullptr},
    {1045, Kind::kStatic,     207, 80, 54, 8, StringId::kInternalCallLabel, 0, nullptr},
    {1017, Kind::kPushButton, kColumnX[0], 77, 14, 14, kNoText, 0, "1"},
    {1018, Kind::kPushButton, kColumnX[1], 77, 14, 14, kNoText, 0, "2"},
    {1019, Kind::kPushButton, kColumnX[2], 77, 14, 14, kNoText, 0, "3"},
    {1020, Kind::kPushButton, kColumnX[3], 77, 14, 14, kNoText, 0, "4"},
    {1021, Kind::kPushButton, 364, 77, 26, 14, StringId::kCallAllButton, 0, nullptr},
    // Status report area.
    {1046, Kind::kGroup,      201, 101, 195, 117, StringId::kStatusReportGroup, 0, nullptr},
    {1031, Kind::kStatusList, 207, 112, 183, 70, kNoText, 0, nullptr},
    {1012, Kind::kEdit,       207, 190, 108, 13, kNoText, 0, nullptr},
    {1029, Kind::kIconButton, 327, 186, 26, 18, kNoText, 18, nullptr},
    {1047, Kind::kNumber,     322, 206, 36, 8, StringId::kDialLabel, 0, nullptr},
    {1030, Kind::kIconButton, 362, 186, 26, 18, kNoText, 19, nullptr},
    {1048, Kind::kNumber,     357, 206, 36, 8, StringId::kHangUpLabel, 0, nullptr},
};
// clang-format on

QString ControlText(const Control& c) {
  if (c.fixedText) return QString::fromUtf8(c.fixedText);
  return c.text != kNoText ? Text(c.text) : QString();
}

QWidget* MakeWidget(const Control& c, QWidget* client) {
  switch (c.kind) {
    case Kind::kGroup:
      return new QGroupBox(ControlText(c), client);
    case Kind::kStatic:
      return new QLabel(ControlText(c), client);
    case Kind::kNumber: {
      auto* label = new QLabel(ControlText(c), client);
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      return label;
    }
    case Kind::kRadio:
      return new QRadioButton(client);
    case Kind::kLamp:
    case Kind::kLegendLamp: {
      auto* lamp = new QLabel(client);
      lamp->setAlignment(Qt::AlignCenter);
      lamp->setPixmap(IconLibrary::Pixmap(c.iconId, QSize(16, 16)));
      lamp->setProperty("iconId", c.iconId);
      return lamp;
    }
    case Kind::kIconButton:
    case Kind::kCheckButton: {
      auto* button = new QPushButton(client);
      button->setIcon(IconLibrary::Icon(c.iconId));
      button->setIconSize(QSize(16, 16));
      button->setCheckable(c.kind == Kind::kCheckButton);
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kPushButton: {
      auto* button = new QPushButton(ControlText(c), client);
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kAddressList: {
      auto* list = new QTreeWidget(client);
      list->setRootIsDecorated(false);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
      list->setUniformRowHeights(true);
      list->setIconSize(QSize(16, 16));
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
      list->setContextMenuPolicy(Qt::NoContextMenu);
      return list;
    }
    case Kind::kEdit:
      return new QLineEdit(client);
  }
  return nullptr;
}

}  // namespace

void MainDialogTemplate::Create(QWidget* client, const DialogUnits& units) {
  for (const Control& c : kControls) {
    QWidget* widget = MakeWidget(c, client);
    if (c.id >= 0) widget->setObjectName(QString::number(c.id));
    widget->setGeometry(units.Rect(c.x, c.y, c.width, c.height));
    // Group boxes lie behind the controls they frame.
    if (c.kind == Kind::kGroup) widget->lower();
  }
}

}  // namespace lumo
