#pragma once

#include <ctime>
#include <functional>
#include <span>
#include <vector>

namespace lumo {

// The order in which the charge list shows calls: record numbers 1..n
// permuted exactly as this selection procedure does it:
//   start with 1..n; for each position p from the first to the last but one,
//   find the earliest time among positions p..n-1 (the first one met when
//   times are equal) and swap it into position p.
// The procedure does not keep the table order of equal times (records 1 and
// 2 equal and 3 earlier give 3, 2, 1). The cost is one sort of n integers
// and a few passes over the records.
// progress(percent) is called with p x 100 / n whenever that value changes.
std::vector<long> ChronologicalPermutation(std::span<const std::time_t> times,
                                           const std::function<void(int)>& progress = {});

}  // namespace lumo
