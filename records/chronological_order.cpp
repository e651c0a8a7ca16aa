#include "records/chronological_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace lumo {

namespace {

// The records' places in time order: each record's 0-based position in the
// table, sorted by time and, among equal times, by position. When the spread
// of the times leaves room beside the position in 64 bits, each record is one
// number (time above, position below) and the sort is a sort of plain
// integers; otherwise pairs are sorted.
class TimeOrder {
 public:
  explicit TimeOrder(std::span<const std::time_t> times) {
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    const std::uint64_t spread =
        static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    positionBits_ = static_cast<int>(std::bit_width(times.size() - 1));
    packed_ = positionBits_ < 64 && spread < (std::uint64_t{1} << (64 - positionBits_));
    if (packed_) {
      keys_.resize(times.size());
      for (std::size_t i = 0; i < times.size(); ++i) {
        const std::uint64_t time =
            static_cast<std::uint64_t>(times[i]) - static_cast<std::uint64_t>(*low);
        keys_[i] = (time << positionBits_) | i;
      }
      std::sort(keys_.begin(), keys_.end());
    } else {
      pairs_.resize(times.size());
      for (std::size_t i = 0; i < times.size(); ++i) {
        pairs_[i] = {times[i], static_cast<std::uint32_t>(i)};
      }
      std::sort(pairs_.begin(), pairs_.end());
    }
  }

  std::uint32_t Position(std::size_t k) const {
    if (!packed_) return pairs_[k].second;
    return static_cast<std::uint32_t>(keys_[k] & ((std::uint64_t{1} << positionBits_) - 1));
  }
  bool SameTime(std::size_t a, std::size_t b) const {
    if (!packed_) return pairs_[a].first == pairs_[b].first;
    return (keys_[a] >> positionBits_) == (keys_[b] >> positionBits_);
  }

 private:
  int positionBits_ = 0;
  bool packed_ = false;
  std::vector<std::uint64_t> keys_;
  std::vector<std::pair<std::time_t, std::uint32_t>> pairs_;
};

}  // namespace

// The procedure places the times group by group, earliest first. While it
// places the group of one time, the earliest candidate is always that group's
// member at the lowest position, and members move only when they are placed;
// so the group's members are placed in the order of their positions when the
// group begins, and each step of the procedure becomes one swap. Sorting the
// records by time (n log n) and each group by position gives the procedure's
// exact permutation. A member still stands where the table put it unless an
// earlier group displaced it (always to a later place), so the positions of
// a group taken in table order are in order whenever no member was
// displaced: only the others are sorted.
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

  const TimeOrder byTime(times);
  std::vector<std::uint32_t> positions;
  int shown = -1;
  std::size_t p = 0;  // the position the procedure fills next
  for (std::size_t first = 0; first < n && p + 1 < n;) {
    std::size_t last = first + 1;
    while (last < n && byTime.SameTime(last, first)) ++last;
    positions.clear();
    for (std::size_t k = first; k < last; ++k) positions.push_back(where[byTime.Position(k)]);
    if (!std::is_sorted(positions.begin(), positions.end())) {
      std::sort(positions.begin(), positions.end());
    }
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
