/*
 * Arranges the device's monthly counts per extension as rows running back from the current month,
 * and sums them by month or by selected rows. Without counters the sums are 0, and NoDataRows
 * supplies the rows to show instead.
 */
#include "records/charge_statistics.h"

#include "records/charge_texts.h"
#include "resources/string_table.h"

namespace lumo {

ChargeStatistics::ChargeStatistics(const ChargeCounters& counters) : counters_(counters) {
  const int current = static_cast<int>(counters.month);
  for (int i = 0; i < kRowCount; ++i) {
    int month = current - i;
    int year = static_cast<int>(counters.year);
    // Steps back over the new year: with current month 2 of 2024, row 3 gives -1, which becomes
    // month 11 of 2023.
    if (month < 1) {
      month += 12;
      year -= 1;
    }
    Row row;
    row.month = month;
    row.year = year;
    row.label = MonthName(month) + " " + std::to_string(year);
    // Row 0 shows the current month's counts (block month 0), row i the
    // block's month of that name.
    row.counts = counters.monthly[i == 0 ? 0 : static_cast<std::size_t>(month)];
    for (std::uint32_t count : row.counts) row.total += count;
    rows_.push_back(std::move(row));
  }
}

std::vector<ChargeStatistics::Row> ChargeStatistics::NoDataRows() {
  // The text stands in the last of seven rows; the six above it stay blank.
  std::vector<Row> rows(7);
  rows.back().label = LoadString(StringId::kChargeNoStatistics);
  return rows;
}

// Takes the month's place in the device's block, 0 being the current month, not a row index.
std::uint64_t ChargeStatistics::MonthTotal(int blockMonth) const {
  if (!counters_ || blockMonth < 0 || blockMonth > 12) return 0;
  std::uint64_t total = 0;
  for (std::uint32_t count : counters_->monthly[static_cast<std::size_t>(blockMonth)]) {
    total += count;
  }
  return total;
}

std::array<std::uint64_t, kExtensionCount> ChargeStatistics::SumOfRows(
    const std::vector<int>& rows) const {
  std::array<std::uint64_t, kExtensionCount> sums{};
  if (!counters_) return sums;
  for (int index : rows) {
    // Indexes without a row are skipped, while an index given twice is added twice.
    if (index < 0 || index >= static_cast<int>(rows_.size())) continue;
    for (std::size_t e = 0; e < sums.size(); ++e) sums[e] += rows_[index].counts[e];
  }
  return sums;
}

}  // namespace lumo
