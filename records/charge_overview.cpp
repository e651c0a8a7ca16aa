#include "records/charge_overview.h"

#include <ctime>

#include "app/ui_services.h"
#include "device_link/device_link.h"
#include "records/charge_table.h"
#include "records/charge_texts.h"

namespace lumo {

namespace {

// Messages of the charge overview.
constexpr int kNoCallsStored = 10006;
constexpr int kAskClear = 10059;
constexpr int kCountersUnavailable = 10501;
constexpr int kExportNotCreated = 10502;
constexpr int kExportNotWritten = 10503;
constexpr int kNotPrinted = 10504;
constexpr int kSortPercent = 80;
constexpr int kPrintPercent = 50;

}  // namespace

ChargeOverview::ChargeOverview(ChargeTable& charges, AddressTable* addresses, DeviceLink& link)
    : charges_(charges), addresses_(addresses), link_(link) {}

void ChargeOverview::Open() {
  if (!ReadCounters()) ShowMessage(kCountersUnavailable, kToneError, kButtonsOk);
  FillList();
}

bool ChargeOverview::Refresh() {
  if (!ReadCounters()) return false;
  FillList();
  return true;
}

bool ChargeOverview::Clear() {
  if (ShowMessage(kAskClear, kToneQuestion, kButtonsYesNo) != kResultYes) return false;
  charges_.DeleteAll();
  charges_.Pack();
  // The device's answer does not matter: its counters count as cleared.
  link_.ClearCharges(true);
  charges_.SetCounters({0, 0, 0, 0});
  // The list must not go on showing the deleted calls when the counters
  // cannot be read again.
  if (!Refresh()) FillList();
  return true;
}

bool ChargeOverview::ReadCounters() {
  ChargeCounters counters;
  if (!link_.ReadChargeCounters(counters)) return false;
  charges_.SetCounters(counters.units);
  statistics_ = ChargeStatistics(counters);
  return true;
}

void ChargeOverview::FillList() {
  ShowProgress(kChargeFillProgress, 0);
  list_ = ChargeList::Read(charges_, addresses_, std::time(nullptr),
                           [](int percent) { ShowProgress(kChargeFillProgress, percent); });
  ShowProgress(ChargeTable::kSortProgressText, kSortPercent);
  list_.Sort(ChargeColumn::kStart);
  ShowProgress(kProgressClose, 0);
}

ChargeTotalsText ChargeOverview::Totals() const {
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
  if (charges_.RecordCount() > 0) return true;
  ShowMessage(kNoCallsStored, kToneInformation, kButtonsOk);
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
  const ChargeExportResult result = WriteChargeExport(
      path, report, format, [](int percent) { ShowProgress(kChargeExportProgress, percent); });
  ShowProgress(kProgressClose, 0);
  if (result == ChargeExportResult::kCannotCreate) {
    ShowMessage(kExportNotCreated, kToneError, kButtonsOk);
  } else if (result == ChargeExportResult::kWriteFailed) {
    ShowMessage(kExportNotWritten, kToneError, kButtonsOk);
  }
  return result;
}

ChargeReport ChargeOverview::BeginPrint() {
  ChargeReport report = Report();
  ShowProgress(kChargePrintProgress, kPrintPercent);
  return report;
}

void ChargeOverview::EndPrint(bool printed) {
  ShowProgress(kProgressClose, 0);
  if (!printed) ShowMessage(kNotPrinted, kToneError, kButtonsOk);
}

}  // namespace lumo
