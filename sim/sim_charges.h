#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/sim_options.h"

namespace lumo::sim {

// The charge counters of the telephone system (reply to 0x0B, 226 bytes):
//   0   4 x u32        charge units per extension since the last clearing
//   16  4 x u32        units of the current month per extension
//   32  u8             year of the current month, two digits
//   33  u8             current month
//   34  4 x 12 x u32   per extension, months 1..12: the last such month before
//                      the current one
class SimCharges {
 public:
  static constexpr std::size_t kDataSize = 226;

  explicit SimCharges(DeviceDate today = {});

  // Books the units of a finished call, after moving to today's month.
  void AddCall(int extension, std::uint32_t units, const DeviceDate& today);
  // When today lies in a later month than the current one, the current month
  // is closed into its month slot, the months passed over become 0 and the
  // current counts start at 0. A date in an earlier month changes nothing.
  void MoveTo(const DeviceDate& today);
  // 0x8B [0]: the unit counters; [1]: the monthly statistics as well.
  void Clear(bool withStatistics);

  std::uint32_t Units(int extension) const;
  std::uint32_t CurrentMonthUnits(int extension) const;
  std::uint32_t MonthUnits(int extension, int month) const;  // month 1..12
  int Year() const { return year_; }
  int Month() const { return month_; }

  std::vector<std::uint8_t> Data() const;

 private:
  std::array<std::uint32_t, 4> units_{};
  std::array<std::uint32_t, 4> current_{};
  std::array<std::array<std::uint32_t, 12>, 4> months_{};
  int year_;
  int month_;
};

}  // namespace lumo::sim
