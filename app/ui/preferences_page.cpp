/*
 * Builds the preferences tab from a control table and copies values between its controls and the
 * live settings. The constructor creates the controls, fills the port list and then has
 * ShowSettings load the stored values; Apply copies the controls back the other way. The two work
 * as a pair, so a control added to one needs its counterpart in the other. The settings stay
 * untouched until Apply runs.
 */
#include "app/ui/preferences_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/ui/qt_text.h"
#include "settings/number_text.h"
#include "settings/settings.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;

constexpr int kTemplateId = 406;
constexpr int kTooltips = 1200;
constexpr int kKeepReport = 1201;
constexpr int kPortList = 1202;
constexpr int kAutoPort = 1203;
constexpr int kPrice = 1204;
constexpr int kAreaCode = 1205;
constexpr int kCallNotification = 1206;
constexpr int kCallerName = 1207;
constexpr int kOwnWindow = 1208;
// Four consecutive ids from here belong to the surnames (1209 to 1212) and four from the next
// constant to the given names (1213 to 1216). The loops reach extension i + 1 as the first id plus
// i, so neither run may be broken or given to another control.
constexpr int kFirstSurname = 1209;
constexpr int kFirstGivenName = 1213;
constexpr int kCurrency = 1222;
constexpr int kAskBeforeLinkDial = 1230;
constexpr int kDesktopNotification = 1231;
// Ports count from 1 while list items count from 0: COM1 is item 0 and COM8 is item 7.
constexpr int kPorts = 8;
constexpr int kNameLength = 30;

// The check boxes and the Flags bit each one edits.
struct FlagBox {
  int id;
  std::uint32_t bit;
};
// ShowSettings and Apply both loop over this table, so a row added here is loaded and stored
// without more code, provided kControls creates its check box. The link dial and desktop
// notification boxes are absent because each has a settings field of its own instead of a Flags
// bit.
constexpr FlagBox kFlagBoxes[] = {
    {kTooltips, kFlagTooltips},         {kKeepReport, kFlagKeepStatusReport},
    {kAutoPort, kFlagAutoPortSearch},   {kCallNotification, kFlagCallNotification},
    {kCallerName, kFlagShowCallerName}, {kOwnWindow, kFlagNotificationWindow},
};

// clang-format off
const C kControls[] = {
    {1217, Kind::kGroup, 4, 2, 322, 36, S::kPreferencesGroup},
    {kTooltips, Kind::kCheck, 10, 12, 310, 10, S::kShowTooltipsBox},
    {kKeepReport, Kind::kCheck, 10, 24, 150, 10, S::kKeepReportBox},
    {kAskBeforeLinkDial, Kind::kCheck, 170, 24, 150, 10, S::kAskBeforeLinkDialBox},
    {1218, Kind::kGroup, 4, 40, 322, 27, S::kConnectionGroup},
    {1219, Kind::kLabel, 10, 51, 44, 10, S::kComPortLabel, nullptr, 0, 0, kPortList},
    {kPortList, Kind::kDropDown, 56, 49, 50, 13},
    {kAutoPort, Kind::kCheck, 120, 51, 200, 10, S::kAutoPortSearchBox},
    {1220, Kind::kGroup, 4, 69, 160, 27, S::kChargeCalculationGroup},
    {1221, Kind::kLabel, 10, 80, 70, 10, S::kUnitPriceLabel, nullptr, 0, 0, kPrice},
    {kPrice, Kind::kEdit, 82, 78, 44, 12, kNoText, nullptr, 8, DialogTemplate::kRightAligned},
    {kCurrency, Kind::kLabel, 130, 80, 32, 10},
    {1223, Kind::kGroup, 168, 69, 158, 27, S::kLocationGroup},
    {1224, Kind::kLabel, 174, 80, 80, 10, S::kAreaCodeLabel, nullptr, 0, 0, kAreaCode},
    {kAreaCode, Kind::kEdit, 256, 78, 64, 12, kNoText, nullptr, 20},
    {-1, Kind::kGroup, 4, 96, 322, 44},
    {kCallNotification, Kind::kCheck, 10, 105, 150, 10, S::kCallNotificationBox},
    {kDesktopNotification, Kind::kCheck, 166, 105, 154, 10, S::kDesktopNotificationBox},
    {kCallerName, Kind::kCheck, 20, 116, 300, 10, S::kShowCallerNameBox},
    {kOwnWindow, Kind::kCheck, 20, 127, 300, 10, S::kNotificationWindowBox},
    {1227, Kind::kGroup, 4, 142, 322, 86, S::kInternalCallersGroup},
    {1226, Kind::kLabel, 10, 152, 20, 8, S::kColumnExtension},
    {1228, Kind::kLabel, 34, 152, 140, 8, S::kSurnameHead},
    {1229, Kind::kLabel, 178, 152, 140, 8, S::kGivenNameHead},
    {-1, Kind::kLabel, 12, 163, 18, 10, kNoText, "1"},
    {kFirstSurname + 0, Kind::kEdit, 34, 162, 140, 12, kNoText, nullptr, kNameLength},
    {kFirstGivenName + 0, Kind::kEdit, 178, 162, 142, 12, kNoText, nullptr, kNameLength},
    {-1, Kind::kLabel, 12, 178, 18, 10, kNoText, "2"},
    {kFirstSurname + 1, Kind::kEdit, 34, 177, 140, 12, kNoText, nullptr, kNameLength},
    {kFirstGivenName + 1, Kind::kEdit, 178, 177, 142, 12, kNoText, nullptr, kNameLength},
    {-1, Kind::kLabel, 12, 193, 18, 10, kNoText, "3"},
    {kFirstSurname + 2, Kind::kEdit, 34, 192, 140, 12, kNoText, nullptr, kNameLength},
    {kFirstGivenName + 2, Kind::kEdit, 178, 192, 142, 12, kNoText, nullptr, kNameLength},
    {-1, Kind::kLabel, 12, 208, 18, 10, kNoText, "4"},
    {kFirstSurname + 3, Kind::kEdit, 34, 207, 140, 12, kNoText, nullptr, kNameLength},
    {kFirstGivenName + 3, Kind::kEdit, 178, 207, 142, 12, kNoText, nullptr, kNameLength},
};
// clang-format on

}  // namespace

CGeneralPage::CGeneralPage(CSettings& settings, const MonetaryFormat& money, const QFont& font,
                           QWidget* parent)
    : CSettingsPage(kTemplateId, font, parent), settings_(settings), money_(money) {
  // The controls must exist before the lookups by id below can find them.
  CreateControls(kControls);
  auto* ports = Control<QComboBox>(kPortList);
  // Filling an empty list selects its first item, so ShowSettings has to run afterwards to select
  // the stored port or clear the selection.
  for (int port = 1; port <= kPorts; ++port) ports->addItem(QStringLiteral("COM%1").arg(port));
  Control<QLabel>(kCurrency)->setText(FromStd(money_.currencySymbol));
  // The clicked signal comes from the user's clicks, not from setChecked, which is why
  // ShowSettings calls EnableCallerName itself.
  connect(Control<QCheckBox>(kCallNotification), &QCheckBox::clicked, this,
          &CGeneralPage::EnableCallerName);
  ShowSettings();
}

void CGeneralPage::ShowSettings() {
  for (const FlagBox& box : kFlagBoxes) {
    Control<QCheckBox>(box.id)->setChecked(settings_.Flags & box.bit);
  }
  Control<QCheckBox>(kDesktopNotification)->setChecked(settings_.DesktopNotification);
  // Must follow the loop above, which sets the call notification tick that this reads.
  EnableCallerName();
  Control<QCheckBox>(kAskBeforeLinkDial)->setChecked(settings_.AskBeforeLinkDial != 0);
  // Port 3 selects item 2; port 0 or 9 gives -1, no selection, which Apply takes as leaving the
  // port alone.
  const bool known = settings_.Port >= 1 && settings_.Port <= kPorts;
  Control<QComboBox>(kPortList)->setCurrentIndex(known ? static_cast<int>(settings_.Port) - 1 : -1);
  Control<QLineEdit>(kAreaCode)->setText(FromStd(settings_.StdDialling));
  // The price is written with the locale's decimal separator, and Apply must parse it with the
  // same one.
  Control<QLineEdit>(kPrice)->setText(
      FromStd(FormatPriceText(settings_.ChargeUnit, money_.decimalSeparator)));
  for (int i = 0; i < 4; ++i) {
    Control<QLineEdit>(kFirstSurname + i)->setText(FromStd(settings_.IntSurname[i]));
    Control<QLineEdit>(kFirstGivenName + i)->setText(FromStd(settings_.IntGvName[i]));
  }
}

// The caller's name and the notification window belong to the call
// notification: usable only while it is on (their ticks stay).
void CGeneralPage::EnableCallerName() {
  const bool on = Control<QCheckBox>(kCallNotification)->isChecked();
  Control(kCallerName)->setEnabled(on);
  Control(kOwnWindow)->setEnabled(on);
  Control(kDesktopNotification)->setEnabled(on);
}

// Reads the controls whether enabled or not, so ticks greyed out by EnableCallerName are stored
// too. It refuses no input and returns true in every case.
bool CGeneralPage::Apply() {
  settings_.ChargeUnit =
      ParsePriceText(ToStd(Control<QLineEdit>(kPrice)->text()), money_.decimalSeparator);
  // A stored port outside the list (COM9, mapped by hand) shows no item; it
  // is kept unless the user picks one.
  const int item = Control<QComboBox>(kPortList)->currentIndex();
  if (item >= 0) settings_.Port = static_cast<std::uint32_t>(item + 1);
  settings_.StdDialling = ToStd(Control<QLineEdit>(kAreaCode)->text());
  for (int i = 0; i < 4; ++i) {
    settings_.IntSurname[i] = ToStd(Control<QLineEdit>(kFirstSurname + i)->text());
    settings_.IntGvName[i] = ToStd(Control<QLineEdit>(kFirstGivenName + i)->text());
  }
  settings_.AskBeforeLinkDial = Control<QCheckBox>(kAskBeforeLinkDial)->isChecked() ? 1 : 0;
  settings_.DesktopNotification = Control<QCheckBox>(kDesktopNotification)->isChecked();
  // Sets or clears just the bits in the table; other bits of Flags keep their values. With Flags
  // at 5, clearing bit 4 leaves 1.
  for (const FlagBox& box : kFlagBoxes) {
    if (Control<QCheckBox>(box.id)->isChecked()) {
      settings_.Flags |= box.bit;
    } else {
      settings_.Flags &= ~box.bit;
    }
  }
  return true;
}

}  // namespace lumo
