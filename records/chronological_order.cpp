#include "records/chronological_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace lumo {

namespace {

// Sorts by the low `bits` bits, eleven at a time (least significant first),
// each pass stable: a sort of n numbers in a few linear passes.
void RadixSort(std::vector<std::uint64_t>& keys, int bits) {
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::uint64_t> other(keys.size());
  std::vector<std::size_t> count(kBuckets);
  for (int shift = 0; shift < bits; shift += kDigitBits) {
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
    const std::uint64_t unit = minutes ? 60 : 1;
    spread /= unit;
    positionBits_ = static_cast<int>(std::bit_width(times.size() - 1));
    const int timeBits = static_cast<int>(std::bit_width(spread));
    packed_ = positionBits_ + timeBits <= 64;
    if (packed_) {
      keys_.resize(times.size());
      for (std::size_t i = 0; i < times.size(); ++i) {
        const std::uint64_t time = (static_cast<std::uint64_t>(times[i]) - base) / unit;
        keys_[i] = (time << positionBits_) | i;
      }
      // Small tables sort faster by comparison.
      if (times.size() < 1024) {
        std::sort(keys_.begin(), keys_.end());
      } else {
        RadixSort(keys_, positionBits_ + timeBits);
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
