#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "records/charge_export.h"
#include "records/charge_list.h"
#include "records/charge_report.h"
#include "records/charge_statistics.h"
#include "records/charge_totals.h"
#include "ui_port/ui_services.h"

namespace lumo {

class AddressTable;
class ChargeTable;
class DeviceLink;

// What the charge overview does besides its widgets: the device's unit
// counters and monthly statistics, the list of stored calls with names, the
// totals, clearing the charges on the telephone system, and the export and
// printout with their messages and progress. Runs on the user interface
// thread; calls are appended by the indication thread meanwhile, and a
// refresh reads them.
class ChargeOverview {
 public:
  // addresses may be nullptr (no names). The messages and the progress go to
  // ui.
  ChargeOverview(ChargeTable& charges, AddressTable* addresses, DeviceLink& link,
                 const UiServices& ui);

  // Reads the device's counters (kChargeCountersUnavailable when that fails;
  // the statistics then have no data), then the list, sorted by start.
  void Open();
  // After a reported call: the counters again, then the list, sorted by
  // start. When the counters cannot be read nothing changes (false).
  bool Refresh();
  // Asks kDeleteChargeList; on yes empties the charge table, clears the device's
  // counters, sets the counters to 0 and refreshes; the list is read anew
  // even when the device does not answer. true when cleared.
  bool Clear();

  const ChargeList& List() const { return list_; }
  ChargeList& List() { return list_; }  // the list's model sorts it
  // The totals area for the list tab: the device's counters and prices, the
  // stored durations.
  ChargeTotalsText Totals() const;
  // The totals area for the statistics tab: units and prices of the
  // selected months.
  ChargeTotalsText UnitTotals(const std::array<std::uint64_t, 4>& units) const;
  // The device's monthly counts as last read.
  const ChargeStatistics& Statistics() const { return statistics_; }

  // Export and printout need a stored call: false after telling
  // kChargeListEmpty.
  bool HasCallsToReport();
  // Writes the export file (local path) with progress kExportingCharges;
  // kExportFileNotCreated when it cannot be created, kChargeExportFailed when
  // writing fails.
  ChargeExportResult Export(const std::string& path, const ChargeExportFormat& format);
  // The calls in time order for the printout, then progress kPrintingCharges
  // at 50 % while the pages are printed; EndPrint closes it and tells
  // kChargeListNotPrinted when the printout failed.
  ChargeReport BeginPrint();
  void EndPrint(bool printed);

 private:
  bool ReadCounters();
  void FillList();
  ChargeReport Report();

  ChargeTable& charges_;
  AddressTable* addresses_;
  DeviceLink& link_;
  const UiServices ui_;
  ChargeList list_;
  ChargeStatistics statistics_;
};

}  // namespace lumo
