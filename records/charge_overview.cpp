/*
 * Keeps the charge table's counters, the sorted list and the monthly statistics in step with the
 * device, and wraps export and printout in progress and messages. Open, Refresh and Clear read the
 * counters first and the list second, because the counters held by the table decide which "Varios"
 * rows the list gets. Export and BeginPrint build a new report from the table, so the order of the
 * list on screen does not affect them.
 */
#include "records/charge_overview.h"

#include <ctime>

#include "device_link/device_link.h"
#include "records/charge_table.h"
#include "records/charge_texts.h"

namespace lumo {

namespace {

constexpr int kSortPercent = 80;
constexpr int kPrintPercent = 50;

}  // namespace

ChargeOverview::ChargeOverview(ChargeTable& charges, AddressTable* addresses, DeviceLink& link,
                               const UiServices& ui)
    : charges_(charges), addresses_(addresses), link_(link), ui_(ui) {}

void ChargeOverview::Open() {
  // A failure is told but does not stop the list, which needs only the stored calls.
  if (!ReadCounters())
    ui_.ShowMessage(MessageId::kChargeCountersUnavailable, Tone::kError, ButtonSet::kOk);
  FillList();
}

bool ChargeOverview::Refresh() {
  if (!ReadCounters()) return false;
  FillList();
  return true;
}

bool ChargeOverview::Clear() {
  if (ui_.ShowMessage(MessageId::kDeleteChargeList, Tone::kQuestion, ButtonSet::kYesNo) !=
      MessageResult::kYes)
    return false;
  charges_.DeleteAll();
  charges_.Pack();
  // The device's answer does not matter: its counters count as cleared.
  link_.ClearCharges(true);
  // These zeros stay in force when the device cannot be read below; a successful Refresh replaces
  // them with the values it reports.
  charges_.SetCounters({0, 0, 0, 0});
  // The list must not go on showing the deleted calls when the counters
  // cannot be read again.
  if (!Refresh()) FillList();
  return true;
}

bool ChargeOverview::ReadCounters() {
  ChargeCounters counters;
  if (!link_.ReadChargeCounters(counters)) return false;
  // The table and the statistics change only after a successful read, so a failed one leaves the
  // previous values in both.
  charges_.SetCounters(counters.units);
  statistics_ = ChargeStatistics(counters);
  return true;
}

void ChargeOverview::FillList() {
  ui_.ShowProgress(ProgressTextId::kLoadingCharges, 0);
  list_ = ChargeList::Read(charges_, addresses_, std::time(nullptr), [this](int percent) {
    ui_.ShowProgress(ProgressTextId::kLoadingCharges, percent);
  });
  ui_.ShowProgress(ProgressTextId::kSortingCharges, kSortPercent);
  list_.Sort(ChargeColumn::kStart);
  ui_.ShowProgress(kProgressClose, 0);
}

ChargeTotalsText ChargeOverview::Totals() const {
  // Stays empty while the counters are unknown, which keeps "unknown" distinct from four counters
  // of 0.
  std::optional<std::array<std::uint32_t, 4>> counters;
  if (charges_.CountersKnown()) {
    counters.emplace();
    for (int e = 0; e < ChargeTable::kExtensionCount; ++e) (*counters)[e] = charges_.Counter(e);
  }
  const ChargeListSums& sums = list_.Sums();
  return FormatChargeTotals(counters, sums.duration, sums.allDuration, charges_.UnitPrice());
}

ChargeTotalsText ChargeOverview::UnitTotals(const std::array<std::uint64_t, 4>& units) const {
  return FormatUnitTotals(units, charges_.UnitPrice());
}

bool ChargeOverview::HasCallsToReport() {
  // Asks the table and not list_, so a call appended since the last FillList counts too.
  if (charges_.RecordCount() > 0) return true;
  ui_.ShowMessage(MessageId::kChargeListEmpty, Tone::kInformation, ButtonSet::kOk);
  return false;
}

ChargeReport ChargeOverview::Report() {
  ChargeReportOptions options;
  options.now = std::time(nullptr);
  return BuildChargeReport(charges_, addresses_, options);
}

ChargeExportResult ChargeOverview::Export(const std::string& path,
                                          const ChargeExportFormat& format) {
  const ChargeReport report = Report();
  const ChargeExportResult result = WriteChargeExport(path, report, format, [this](int percent) {
    ui_.ShowProgress(ProgressTextId::kExportingCharges, percent);
  });
  // The progress is closed on success and failure alike, and before a message waits for the user.
  ui_.ShowProgress(kProgressClose, 0);
  if (result == ChargeExportResult::kCannotCreate) {
    ui_.ShowMessage(MessageId::kExportFileNotCreated, Tone::kError, ButtonSet::kOk);
  } else if (result == ChargeExportResult::kWriteFailed) {
    ui_.ShowMessage(MessageId::kChargeExportFailed, Tone::kError, ButtonSet::kOk);
  }
  return result;
}

ChargeReport ChargeOverview::BeginPrint() {
  // Building the report shows a sorting progress of its own, so the printing progress is set
  // afterwards. It stays open until EndPrint, which must therefore follow even when printing
  // fails.
  ChargeReport report = Report();
  ui_.ShowProgress(ProgressTextId::kPrintingCharges, kPrintPercent);
  return report;
}

void ChargeOverview::EndPrint(bool printed) {
  ui_.ShowProgress(kProgressClose, 0);
  if (!printed) ui_.ShowMessage(MessageId::kChargeListNotPrinted, Tone::kError, ButtonSet::kOk);
}

}  // namespace lumo
