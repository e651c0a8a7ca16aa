/*
 * Builds the lines that export and printout share. BuildChargeReport walks the table once in time
 * order, adds up units for the device comparison, keeps the calls in range and notes their
 * numbers; the names are filled in after the walk. The totals then come either from the device's
 * counters, set against all stored calls, or from the reported calls alone. ChargeReportTexts
 * turns any of these lines into the seven cells of a row.
 */
#include "records/charge_report.h"

#include <array>

#include "records/charge_name_lookup.h"
#include "records/charge_table.h"
#include "records/charge_texts.h"
#include "records/format_money.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr int kExtensions = ChargeTable::kExtensionCount;

struct StoredSums {
  std::array<std::uint64_t, kExtensions> calls{};
  std::array<std::uint64_t, kExtensions> units{};
  std::array<std::uint64_t, kExtensions> duration{};
};

// Both ends are inclusive, and a missing end leaves that side open: from 100 to 200 keeps starts
// of 100 and 200 but not 201.
bool InRange(std::time_t start, const ChargeReportOptions& options) {
  return (!options.from || start >= *options.from) && (!options.to || start <= *options.to);
}

// A total has no columns of its own: its title goes where a call has the number, and the count of
// calls where a call has the name.
ChargeReportLine TotalLine(int extension, std::uint64_t calls, std::int64_t units, double amount) {
  ChargeReportLine line;
  line.kind = ChargeReportLine::Kind::kTotal;
  line.extension = extension;
  line.number = LoadString(StringId::kChargeTotal);
  line.name = WithNumber(LoadString(StringId::kChargeCallCount), static_cast<long long>(calls));
  line.units = units;
  line.amount = amount;
  return line;
}

// The sums must cover all stored calls, not just the reported range, or calls outside the range
// would appear as missing units. With a counter of 120 and 100 stored units the "Varios" line gets
// 20 and the total 120; with a counter of 90 it gets -10.
void AddDeviceTotals(ChargeReport& report, ChargeTable& charges, const StoredSums& sums,
                     std::time_t now) {
  if (!charges.CountersKnown()) return;
  for (int e = 0; e < kExtensions; ++e) {
    // Both sides become signed before the subtraction; unsigned, 90 - 100 would wrap to a huge
    // number instead of -10.
    const std::int64_t missing =
        static_cast<std::int64_t>(charges.Counter(e)) - static_cast<std::int64_t>(sums.units[e]);
    if (missing == 0) continue;
    ChargeReportLine line;
    line.kind = ChargeReportLine::Kind::kVarious;
    line.start = now;
    line.extension = e;
    line.number = LoadString(StringId::kChargeVarious);
    line.units = missing;
    line.amount = charges.Amount(missing);
    report.various.push_back(std::move(line));
  }
  for (int e = 0; e < kExtensions; ++e) {
    const std::int64_t counter = charges.Counter(e);
    ChargeReportLine line = TotalLine(e, sums.calls[e], counter, charges.Amount(counter));
    line.start = now;
    report.totals.push_back(std::move(line));
  }
}

void AddReportedTotals(ChargeReport& report, ChargeTable& charges) {
  StoredSums sums;
  std::uint64_t allCalls = 0, allUnits = 0, allDuration = 0;
  for (const ChargeReportLine& call : report.calls) {
    ++allCalls;
    allUnits += static_cast<std::uint64_t>(call.units);
    // The duration is optional in a line, but BuildChargeReport sets it for every call, so it can
    // be read here without a check.
    allDuration += *call.duration;
    // A call whose extension is outside 0..3 is already in the overall sums but must not index the
    // arrays. The line over all calls can therefore exceed the sum of the four extension lines.
    if (call.extension < 0 || call.extension >= kExtensions) continue;
    ++sums.calls[call.extension];
    sums.units[call.extension] += static_cast<std::uint64_t>(call.units);
    sums.duration[call.extension] += *call.duration;
  }
  for (int e = 0; e < kExtensions; ++e) {
    const auto units = static_cast<std::int64_t>(sums.units[e]);
    ChargeReportLine line = TotalLine(e, sums.calls[e], units, charges.Amount(units));
    line.duration = sums.duration[e];
    report.totals.push_back(std::move(line));
  }
  const auto units = static_cast<std::int64_t>(allUnits);
  // Extension -1 makes ChargeReportTexts leave the extension cell empty.
  ChargeReportLine all = TotalLine(-1, allCalls, units, charges.Amount(units));
  all.duration = allDuration;
  report.totals.push_back(std::move(all));
}

}  // namespace

std::vector<std::string> ChargeReportTexts(const ChargeReportLine& line,
                                           const MonetaryFormat& money) {
  // The order is that of ChargeColumn, and the print layout relies on the price being last.
  // Extensions are stored from 0 and shown from 1, so index 0 reads "1".
  return {line.start ? FormatChargeTime(*line.start) : std::string(),
          line.extension >= 0 ? std::to_string(line.extension + 1) : std::string(),
          line.number,
          line.name,
          line.duration ? FormatChargeDuration(*line.duration) : std::string(),
          std::to_string(line.units),
          FormatMoney(line.amount, money)};
}

ChargeReport BuildChargeReport(ChargeTable& charges, AddressTable* addresses,
                               const ChargeReportOptions& options) {
  ChargeReport report;
  // The device's counters stand against every stored call, whatever range is
  // reported.
  StoredSums stored;
  ChargeNameLookup names(addresses);
  std::vector<std::uint32_t> lineNumber;  // the place of each line's number
  ChargeRecord record;
  for (long recno : charges.ChronologicalOrder()) {
    if (!charges.Read(recno, record)) continue;
    if (record.extension >= 0 && record.extension < kExtensions) {
      ++stored.calls[record.extension];
      stored.units[record.extension] += record.units;
    }
    // Stands after the sums on purpose: a call out of range still counts against the device's
    // counters.
    if (!InRange(record.startTime, options)) continue;
    ChargeReportLine line;
    line.start = record.startTime;
    line.extension = record.extension;
    line.duration = record.duration;
    line.units = record.units;
    line.amount = charges.Amount(record.units);
    line.number = std::move(record.number);
    // Grows in step with report.calls, so entry i belongs to call i when the names are assigned
    // below.
    lineNumber.push_back(names.Add(line.number));
    report.calls.push_back(std::move(line));
  }
  // Runs after the loop because the result has entries just for the numbers noted by then.
  const std::vector<std::string> designations = names.LookUp();
  for (std::size_t i = 0; i < report.calls.size(); ++i) {
    report.calls[i].name = designations[lineNumber[i]];
  }

  if (options.totals == ChargeReportOptions::Totals::kDeviceCounters) {
    AddDeviceTotals(report, charges, stored, options.now);
  } else {
    AddReportedTotals(report, charges);
  }
  return report;
}

}  // namespace lumo
