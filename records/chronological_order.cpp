#include "records/chronological_order.h"

#include <algorithm>
#include <cstdint>

namespace lumo {

namespace {

struct TimedRecord {
  std::time_t time;
  std::uint32_t index;  // 0-based position in the table order
};

}  // namespace

// The procedure places the times group by group, earliest first. While it
// places the group of one time, the earliest candidate is always that group's
// member at the lowest position, and members move only when they are placed;
// so the group's members are placed in the order of their positions when the
// group begins, and each step of the procedure becomes one swap. Sorting the
// records by time (n log n) and each group by position (c log c) gives the
// procedure's exact permutation.
std::vector<long> ChronologicalPermutation(std::span<const std::time_t> times,
                                           const std::function<void(int)>& progress) {
  const std::size_t n = times.size();
  std::vector<long> order(n);           // record number at each position
  std::vector<std::uint32_t> where(n);  // position of each record (0-based)
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = static_cast<long>(i + 1);
    where[i] = static_cast<std::uint32_t>(i);
  }
  if (n < 2) return order;

  std::vector<TimedRecord> byTime(n);
  for (std::size_t i = 0; i < n; ++i) byTime[i] = {times[i], static_cast<std::uint32_t>(i)};
  std::sort(byTime.begin(), byTime.end(),
            [](const TimedRecord& a, const TimedRecord& b) { return a.time < b.time; });

  std::vector<std::uint32_t> positions;
  int shown = -1;
  std::size_t p = 0;  // the position the procedure fills next
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first + 1;
    while (last < n && byTime[last].time == byTime[first].time) ++last;
    positions.clear();
    for (std::size_t k = first; k < last; ++k) positions.push_back(where[byTime[k].index]);
    std::sort(positions.begin(), positions.end());
    for (std::uint32_t target : positions) {
      if (p + 1 == n) break;  // the procedure stops before the last position
      if (progress) {
        const int percent = static_cast<int>(p * 100 / n);
        if (percent != shown) progress(shown = percent);
      }
      if (target != p) {
        const long placed = order[target];
        const long displaced = order[p];
        order[p] = placed;
        order[target] = displaced;
        where[static_cast<std::size_t>(placed - 1)] = static_cast<std::uint32_t>(p);
        where[static_cast<std::size_t>(displaced - 1)] = target;
      }
      ++p;
    }
    first = last;
  }
  return order;
}

}  // namespace lumo
