/*
 * Builds a settings tab of exchange diversions and merges reports into it that arrive from another
 * thread. ExchangeDiversionRows carries the values between controls and settings: Rows reads the
 * controls, ShowRows writes them, and the other methods go through these two. A report passes from
 * PostDiversionReport through the event queue into pendingReports_, and TakeReports merges it once
 * no PaintPump is running. Factory values, loading and transmitting are delegated to
 * ConfigTransfer, which the destructor tells to release the page.
 */
#include "app/ui/exchange_diversion_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <vector>

#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "settings/config_transfer.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using Table = ExchangeDiversionRows;

constexpr int kTemplateId = 409;
constexpr int kFirstMsn = 1300;
// Destinations have room for ten ids, 1560 to 1569, before the types begin; an eleventh row would
// give two controls the same number.
constexpr int kFirstDestination = 1560;
constexpr int kFirstType = 1570;
// The type list; its items are the rows' types 0..4.
constexpr StringId kTypeTexts[] = {S::kExchangeDiversionTypeOff, S::kExchangeDiversionTypeImmediate,
                                   S::kExchangeDiversionTypeOnBusy,
                                   S::kExchangeDiversionTypeDelayed,
                                   S::kExchangeDiversionTypeDelayedOrBusy};
constexpr int kMsnLength = 20;
constexpr int kDestinationLength = 21;
constexpr int kRowsTop = 54;
constexpr int kRowPitch = 17;
constexpr int kReportRetryMs = 50;  // a look whether the transfer is over

std::vector<C> Controls() {
  std::vector<C> controls = {
      {1580, Kind::kGroup, 4, 2, 322, 228, S::kExchangeDiversionGroup},
      {1509, Kind::kWrappedLabel, 12, 14, 306, 26, S::kExchangeDiversionExplanation},
      {1581, Kind::kLabel, 12, 44, 100, 8, S::kTabMsns},
      {1510, Kind::kLabel, 122, 44, 100, 8, S::kDiversionTargetHead},
      {1511, Kind::kLabel, 232, 44, 88, 8, S::kDiversionTypeHead},
  };
  for (int i = 0; i < Table::kRows; ++i) {
    // The tenth row starts at 54 + 9 * 17 = 207 and ends at 220, above the group's lower edge at
    // 230.
    const int y = kRowsTop + i * kRowPitch;
    controls.push_back(
        {kFirstMsn + i, Kind::kComboEdit, 12, y, 104, 13, kNoText, nullptr, kMsnLength});
    controls.push_back({kFirstDestination + i, Kind::kDigitsEdit, 122, y, 104, 13, kNoText, nullptr,
                        kDestinationLength});
    controls.push_back({kFirstType + i, Kind::kDropDown, 232, y, 88, 13});
  }
  return controls;
}

}  // namespace

CExtDiversionPage::CExtDiversionPage(CSettings& settings, ConfigTransfer& transfer,
                                     const QFont& font, QWidget* parent)
    : CSettingsPage(kTemplateId, font, parent), settings_(settings), transfer_(transfer) {
  CreateControls(Controls());
  // The MSN choices are those of the live settings when the page opens.
  QStringList choices;
  for (const std::string& msn : Table::MsnChoices(settings_)) choices << FromStd(msn);
  // Added before the sort, so the entry for all MSNs takes its place in text order among the
  // numbers. That order compares characters, so "12" comes before "5".
  choices << FromStd(Table::AllMsnsText());
  choices.sort();
  for (int i = 0; i < Table::kRows; ++i) {
    auto* msn = Control<QComboBox>(kFirstMsn + i);
    msn->addItems(choices);
    auto* types = Control<QComboBox>(kFirstType + i);
    for (StringId type : kTypeTexts) types->addItem(Text(type));
  }
  // The choices and types must be in the lists by now, because ShowRows selects the type by its
  // index.
  ShowConfiguration(settings_);
}

CExtDiversionPage::~CExtDiversionPage() {
  // Runs in the destructor's body, while pendingReports_ and the other members still exist.
  transfer_.Release(*this);
}

ExchangeDiversionRows CExtDiversionPage::Rows() const {
  ExchangeDiversionRows rows;
  for (int i = 0; i < Table::kRows; ++i) {
    // The MSN is read as text and not as a list index, so its position among the sorted choices
    // does not matter.
    rows.rows[i].msn = ToStd(Control<QComboBox>(kFirstMsn + i)->currentText());
    rows.rows[i].destination = ToStd(Control<QLineEdit>(kFirstDestination + i)->text());
    rows.rows[i].type = Control<QComboBox>(kFirstType + i)->currentIndex();
  }
  return rows;
}

void CExtDiversionPage::ShowRows(const ExchangeDiversionRows& rows) {
  for (int i = 0; i < Table::kRows; ++i) {
    Control<QComboBox>(kFirstMsn + i)->setCurrentText(FromStd(rows.rows[i].msn));
    Control<QLineEdit>(kFirstDestination + i)->setText(FromStd(rows.rows[i].destination));
    Control<QComboBox>(kFirstType + i)->setCurrentIndex(rows.rows[i].type);
  }
}

void CExtDiversionPage::ShowConfiguration(const CSettings& settings) {
  ExchangeDiversionRows rows;
  rows.Show(settings);
  ShowRows(rows);
}

int CExtDiversionPage::WriteEntries(CSettings& settings) {
  return Rows().WriteInto(settings);
}

void CExtDiversionPage::ClearRows() {
  ExchangeDiversionRows rows;
  // An explicitly cleared set of rows goes through ShowRows, so MSN, destination and type are all
  // overwritten, including text the user has typed but not applied.
  rows.Clear();
  ShowRows(rows);
  // Enables the page's direct children, whatever had disabled them; widgets nested deeper keep
  // their own setting.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->setEnabled(true);
  }
}

void CExtDiversionPage::PostDiversionReport(const ExchangeDiversionEntry& report) {
  // Indication thread: only the hand-over. A report still queued when the
  // page goes is dropped with it.
  QMetaObject::invokeMethod(
      this,
      [this, report] {
        // The lambda holds its own copy of the report, as the caller's reference may be gone when
        // it runs. It runs in the page's thread, as does the retry timer, so pendingReports_ and
        // retryDue_ need no lock.
        pendingReports_.push_back(report);
        TakeReports();
      },
      Qt::QueuedConnection);
}

void CExtDiversionPage::TakeReports() {
  if (PaintPump::Running()) {
    // One timer is enough for all waiting reports: with three arriving during a transfer, the
    // first starts it and the others only join the queue. The flag is reset before the new look,
    // so that look can start the next timer if the pump still runs.
    if (!retryDue_) {
      retryDue_ = true;
      QTimer::singleShot(kReportRetryMs, this, [this] {
        retryDue_ = false;
        TakeReports();
      });
    }
    return;
  }
  while (!pendingReports_.empty()) {
    // Taken off the queue before the merge and the signal, so a slot that leads back into
    // TakeReports cannot meet the same report again.
    ExchangeDiversionEntry report = std::move(pendingReports_.front());
    pendingReports_.pop_front();
    // Each merge starts from what the controls show now, which keeps the earlier reports and the
    // user's edits as its base.
    ShowRows(ExchangeDiversionRows::Merge(Rows(), report));
    emit ReportMerged();
  }
}

bool CExtDiversionPage::FactorySettings() {
  return transfer_.FactoryExchangeDiversions(*this);
}

bool CExtDiversionPage::Load() {
  return transfer_.LoadExchangeDiversions(*this);
}

bool CExtDiversionPage::Apply() {
  // The result of WriteEntries is not looked at: Apply reports success in any case.
  WriteEntries(settings_);
  return true;
}

bool CExtDiversionPage::Transmit() {
  return transfer_.TransmitExchangeDiversions(*this);
}

}  // namespace lumo
