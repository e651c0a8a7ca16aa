/*
 * Keeps charge units for four extensions in three tallies: a running total, the count of the
 * current month and twelve month slots. A booking first moves the calendar on, so that its units
 * land in the month of the given date. All extensions share one calendar, which never moves back.
 * Clearing leaves the calendar as it is.
 */
#include "sim/sim_charges.h"

#include <algorithm>

#include "sim/byte_fields.h"

namespace lumo::sim {

namespace {
bool ValidExtension(int extension) {
  return extension >= 0 && extension < 4;
}
int ClampMonth(int month) {
  return std::clamp(month, 1, 12);
}
}  // namespace

SimCharges::SimCharges(DeviceDate today) : year_(today.year), month_(ClampMonth(today.month)) {}

void SimCharges::AddCall(int extension, std::uint32_t units, const DeviceDate& today) {
  if (!ValidExtension(extension)) return;
  MoveTo(today);
  units_[extension] += units;
  current_[extension] += units;
}

void SimCharges::MoveTo(const DeviceDate& today) {
  const int month = ClampMonth(today.month);
  // Counting months from year 0 needs no special case at the turn of a year: December 2023 to
  // January 2024 gives 24288 - 24287 = 1.
  const int passed = (today.year * 12 + month - 1) - (year_ * 12 + month_ - 1);
  if (passed <= 0) return;
  for (int e = 0; e < 4; ++e) {
    // Month slots from the closed month on: the closed month keeps its count,
    // the months passed over (at most a year of them) hold nothing.
    for (int k = 0; k < std::min(passed, 12); ++k) {
      int slot = (month_ - 1 + k) % 12;
      // After more than twelve months the closed month's slot becomes 0 too, because a later,
      // empty month of that name has passed since.
      months_[e][slot] = (k == 0 && passed <= 12) ? current_[e] : 0;
    }
    current_[e] = 0;
  }
  year_ = today.year;
  month_ = month;
}

void SimCharges::Clear(bool withStatistics) {
  units_.fill(0);
  if (!withStatistics) return;
  current_.fill(0);
  for (auto& months : months_) months.fill(0);
}

std::uint32_t SimCharges::Units(int extension) const {
  return ValidExtension(extension) ? units_[extension] : 0;
}

std::uint32_t SimCharges::CurrentMonthUnits(int extension) const {
  return ValidExtension(extension) ? current_[extension] : 0;
}

std::uint32_t SimCharges::MonthUnits(int extension, int month) const {
  if (!ValidExtension(extension) || month < 1 || month > 12) return 0;
  return months_[extension][month - 1];
}

std::vector<std::uint8_t> SimCharges::Data() const {
  std::vector<std::uint8_t> data(kDataSize, 0);
  for (int e = 0; e < 4; ++e) {
    PutU32(&data[4 * e], units_[e]);
    PutU32(&data[16 + 4 * e], current_[e]);
    // Extension index 3 in December starts at 34 + 4 * 47 = 222 and so fills the last four bytes.
    for (int m = 0; m < 12; ++m) PutU32(&data[34 + 4 * (12 * e + m)], months_[e][m]);
  }
  data[32] = static_cast<std::uint8_t>(year_ % 100);
  data[33] = static_cast<std::uint8_t>(month_);
  return data;
}

}  // namespace lumo::sim
