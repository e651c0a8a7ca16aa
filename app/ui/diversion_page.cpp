/*
 * Builds a settings tab with four diversion rows and moves their contents to and from a CSettings.
 * DiversionRows is the go-between in both directions: ShowConfiguration fills one from the
 * settings and copies it to the controls, while Rows reads the controls back for
 * WriteConfiguration. Factory values, loading and transmitting are delegated to ConfigTransfer,
 * which is handed the page itself.
 */
#include "app/ui/diversion_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <vector>

#include "app/ui/qt_text.h"
#include "settings/config_transfer.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;

constexpr int kTemplateId = 408;
// The id ranges touch: destinations take 1500 to 1503, types 1504 to 1507, and the group follows
// at 1508, so a fifth row would need new numbers.
constexpr int kFirstDestination = 1500;
constexpr int kFirstType = 1504;
constexpr StringId kExtensionTexts[] = {S::kExtensionTitle1, S::kExtensionTitle2,
                                        S::kExtensionTitle3, S::kExtensionTitle4};
// The type list; its items are the rows' types 0..4.
constexpr StringId kTypeTexts[] = {S::kDiversionTypeOff, S::kDiversionTypeImmediate,
                                   S::kDiversionTypeDelayed, S::kDiversionTypeOnBusy,
                                   S::kDiversionTypeDelayedOrBusy};
constexpr int kDestinationLength = 20;
constexpr int kRowsTop = 58;
constexpr int kRowPitch = 16;

std::vector<C> Controls() {
  std::vector<C> controls = {
      {1508, Kind::kGroup, 4, 2, 322, 126, S::kDiversionGroup},
      {1509, Kind::kWrappedLabel, 12, 14, 306, 26, S::kDiversionExplanation},
      {1510, Kind::kLabel, 76, 46, 100, 8, S::kDiversionTargetHead},
      {1511, Kind::kLabel, 186, 46, 100, 8, S::kDiversionTypeHead},
  };
  for (int e = 0; e < 4; ++e) {
    // Row 3 starts at 58 + 3 * 16 = 106 and its list ends at 119, inside the group, whose lower
    // edge is 2 + 126 = 128.
    const int y = kRowsTop + e * kRowPitch;
    controls.push_back({-1, Kind::kLabel, 12, y + 1, 60, 10, kExtensionTexts[e]});
    controls.push_back({kFirstDestination + e, Kind::kDigitsEdit, 76, y, 100, 12, kNoText, nullptr,
                        kDestinationLength});
    controls.push_back({kFirstType + e, Kind::kDropDown, 186, y, 100, 13});
  }
  return controls;
}

}  // namespace

CDiversionPage::CDiversionPage(CSettings& settings, ConfigTransfer& transfer, const QFont& font,
                               QWidget* parent)
    : CSettingsPage(kTemplateId, font, parent), settings_(settings), transfer_(transfer) {
  CreateControls(Controls());
  for (int e = 0; e < 4; ++e) {
    auto* types = Control<QComboBox>(kFirstType + e);
    for (StringId type : kTypeTexts) types->addItem(Text(type));
  }
  // Comes after the type lists are filled, since setCurrentIndex can only select an item that
  // exists.
  ShowConfiguration(settings_);
}

DiversionRows CDiversionPage::Rows() const {
  DiversionRows rows;
  for (int e = 0; e < 4; ++e) {
    rows.rows[e].destination = ToStd(Control<QLineEdit>(kFirstDestination + e)->text());
    // The list position is itself the row's type, so kTypeTexts must keep its order; a list with
    // nothing selected gives -1.
    rows.rows[e].type = Control<QComboBox>(kFirstType + e)->currentIndex();
  }
  return rows;
}

void CDiversionPage::ShowConfiguration(const CSettings& settings) {
  DiversionRows rows;
  rows.Show(settings);
  for (int e = 0; e < 4; ++e) {
    Control<QLineEdit>(kFirstDestination + e)->setText(FromStd(rows.rows[e].destination));
    Control<QComboBox>(kFirstType + e)->setCurrentIndex(rows.rows[e].type);
  }
}

void CDiversionPage::WriteConfiguration(CSettings& settings) {
  Rows().WriteInto(settings);
}

bool CDiversionPage::FactorySettings() {
  return transfer_.FactoryDiversions(*this);
}

bool CDiversionPage::Load() {
  return transfer_.LoadDiversions(*this);
}

bool CDiversionPage::Apply() {
  // Only the live settings change here; nothing goes through transfer_.
  WriteConfiguration(settings_);
  return true;
}

bool CDiversionPage::Transmit() {
  return transfer_.TransmitDiversions(*this);
}

}  // namespace lumo
