#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device_link/device_data.h"

namespace lumo {

// The charge units of the current month and the twelve months before it,
// per extension, as the telephone system counts them (ChargeCounters: month
// 0 is the current month, months 1..12 the last such calendar month before
// it). Without counters the statistics have no data.
class ChargeStatistics {
 public:
  static constexpr int kRowCount = 13;

  struct Row {
    std::string label;  // "Marzo 2024"; the notice rows without data
    int month = 0;      // 1..12; 0 in the notice rows
    int year = 0;
    std::array<std::uint32_t, kExtensionCount> counts{};
    std::uint64_t total = 0;
  };

  ChargeStatistics() : rows_(NoDataRows()) {}
  explicit ChargeStatistics(const ChargeCounters& counters);

  bool HasData() const { return counters_.has_value(); }
  // With data: the current month, then the twelve months before it, newest
  // first, each with its year. Without data: six empty rows and the notice
  // "No hay información disponible".
  const std::vector<Row>& Rows() const { return rows_; }
  int CurrentMonth() const { return counters_ ? static_cast<int>(counters_->month) : 0; }
  int CurrentYear() const { return counters_ ? static_cast<int>(counters_->year) : 0; }

  // The sum of the four extensions in block month m (0 current, 1..12).
  std::uint64_t MonthTotal(int blockMonth) const;
  // The per-extension sums over the given rows (indexes into Rows(); others
  // are ignored); no rows give zeros.
  std::array<std::uint64_t, kExtensionCount> SumOfRows(const std::vector<int>& rows) const;

 private:
  static std::vector<Row> NoDataRows();

  std::optional<ChargeCounters> counters_;
  std::vector<Row> rows_;
};

}  // namespace lumo
