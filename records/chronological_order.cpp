#include "records/chronological_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace lumo {

namespace {

// Sorts by bits from..until-1, eleven at a time (least significant first),
// each pass stable: a sort of n numbers in a few linear passes that keeps the
// order of numbers equal in those bits.
void RadixSort(std::vector<std::uint64_t>& keys, int from, int until) {
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::uint64_t> other(keys.size());
  std::vector<std::size_t> count(kBuckets);
  for (int shift = from; shift < until; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t key : keys) ++count[(key >> shift) & (kBuckets - 1)];
    std::size_t sum = 0;
    for (std::size_t& c : count) sum += std::exchange(c, sum);
    for (std::uint64_t key : keys) other[count[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(other);
  }
}

// The records' places in time order: each record's 0-based position in the
// table, sorted by time and, among equal times, by position. When the spread
// of the times leaves room beside the position in 64 bits, each record is one
// number (time above, position below; times of whole minutes counted in
// minutes) sorted by radix; otherwise pairs are sorted by comparison.
class TimeOrder {
 public:
  explicit TimeOrder(std::span<const std::time_t> times) {
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    const auto base = static_cast<std::uint64_t>(*low);
    std::uint64_t spread = static_cast<std::uint64_t>(*high) - base;
    const bool minutes = std::all_of(times.begin(), times.end(), [base](std::time_t t) {
      return (static_cast<std::uint64_t>(t) - base) % 60 == 0;
    });
    if (minutes) spread /= 60;
    positionBits_ = static_cast<int>(std::bit_width(times.size() - 1));
    const int timeBits = static_cast<int>(std::bit_width(spread));
    packed_ = positionBits_ + timeBits <= 64;
    if (packed_) {
      keys_.resize(times.size());
      // Two loops, so that the division is by a constant.
      for (std::size_t i = 0; minutes && i < times.size(); ++i) {
        keys_[i] = (((static_cast<std::uint64_t>(times[i]) - base) / 60) << positionBits_) | i;
      }
      for (std::size_t i = 0; !minutes && i < times.size(); ++i) {
        keys_[i] = ((static_cast<std::uint64_t>(times[i]) - base) << positionBits_) | i;
      }
      // Small tables sort faster by comparison. The numbers stand in the order
      // of their positions: a stable sort by the time alone is enough.
      if (times.size() < 256) {
        std::sort(keys_.begin(), keys_.end());
      } else {
        RadixSort(keys_, positionBits_, positionBits_ + timeBits);
      }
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
// records by time and each group by position gives the procedure's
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
  // p x 100 / n at each position p where it changes; reported before p is filled.
  std::size_t nextReport = 0;
  auto report = [&](std::size_t p) {
    if (!progress || p < nextReport) return;
    const std::size_t percent = p * 100 / n;
    progress(static_cast<int>(percent));
    nextReport = ((percent + 1) * n + 99) / 100;
  };
  // Times in order (all equal among them) leave every record where it is.
  if (std::is_sorted(times.begin(), times.end())) {
    for (std::size_t p = 0; progress && p + 1 < n; p = nextReport) report(p);
    return order;
  }

  const TimeOrder byTime(times);
  std::size_t p = 0;  // the position the procedure fills next
  auto place = [&](std::uint32_t target) {
    report(p);
    if (target != p) {
      const long placed = order[target];
      const long displaced = order[p];
      order[p] = placed;
      order[target] = displaced;
      where[static_cast<std::size_t>(placed - 1)] = static_cast<std::uint32_t>(p);
      where[static_cast<std::size_t>(displaced - 1)] = target;
    }
    ++p;
  };
  std::vector<std::uint32_t> positions;
  // The procedure stops before the last position.
  for (std::size_t first = 0; first < n && p + 1 < n;) {
    std::size_t last = first + 1;
    while (last < n && byTime.SameTime(last, first)) ++last;
    if (last == first + 1) {
      place(where[byTime.Position(first)]);
    } else {
      positions.clear();
      for (std::size_t k = first; k < last; ++k) positions.push_back(where[byTime.Position(k)]);
      if (!std::is_sorted(positions.begin(), positions.end())) {
        std::sort(positions.begin(), positions.end());
      }
      for (std::size_t k = 0; k < positions.size() && p + 1 < n; ++k) place(positions[k]);
    }
    first = last;
  }
  return order;
}

}  // namespace lumo
