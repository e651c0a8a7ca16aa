#include "records/chronological_order.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace lumo {

namespace {

// A tournament tree whose root holds the position with the earliest time,
// the lowest position winning among equal times. Removed positions never win.
class EarliestTree {
 public:
  explicit EarliestTree(std::span<const std::time_t> times) {
    while (leaves_ < times.size()) leaves_ *= 2;
    nodes_.assign(2 * leaves_, kRemoved);
    for (std::size_t i = 0; i < times.size(); ++i) {
      nodes_[leaves_ + i] = {static_cast<std::int64_t>(times[i]), static_cast<std::uint32_t>(i)};
    }
    for (std::size_t i = leaves_ - 1; i >= 1; --i) nodes_[i] = Better(nodes_[2 * i], nodes_[2 * i + 1]);
  }

  std::size_t Earliest() const { return nodes_[1].position; }
  void Set(std::size_t position, std::time_t time) {
    Replace(position, {static_cast<std::int64_t>(time), static_cast<std::uint32_t>(position)});
  }
  void Remove(std::size_t position) { Replace(position, kRemoved); }

 private:
  struct Node {
    std::int64_t time;
    std::uint32_t position;
  };
  static constexpr Node kRemoved = {std::numeric_limits<std::int64_t>::max(),
                                    std::numeric_limits<std::uint32_t>::max()};

  static const Node& Better(const Node& a, const Node& b) {
    if (a.time != b.time) return a.time < b.time ? a : b;
    return a.position <= b.position ? a : b;
  }
  void Replace(std::size_t position, Node node) {
    std::size_t i = leaves_ + position;
    nodes_[i] = node;
    for (i /= 2; i >= 1; i /= 2) nodes_[i] = Better(nodes_[2 * i], nodes_[2 * i + 1]);
  }

  std::size_t leaves_ = 1;
  std::vector<Node> nodes_;
};

}  // namespace

std::vector<long> ChronologicalPermutation(std::span<const std::time_t> times,
                                           const std::function<void(int)>& progress) {
  const std::size_t n = times.size();
  std::vector<long> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<long>(i + 1);
  if (n < 2) return order;
  std::vector<std::time_t> keys(times.begin(), times.end());
  EarliestTree tree(keys);
  int shown = -1;
  for (std::size_t p = 0; p + 1 < n; ++p) {
    if (progress) {
      const int percent = static_cast<int>(p * 100 / n);
      if (percent != shown) progress(shown = percent);
    }
    const std::size_t m = tree.Earliest();
    std::swap(order[p], order[m]);
    std::swap(keys[p], keys[m]);
    tree.Remove(p);
    if (m != p) tree.Set(m, keys[m]);
  }
  return order;
}

}  // namespace lumo
