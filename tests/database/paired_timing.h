#pragma once

// Benchmarks of the tables: the tested code and its baseline are timed in the
// same iteration, so that every figure comes with its baseline from the same
// run. The benchmark's time is the tested code's (manual time); the counters
// give both times per iteration and their ratio (tested / baseline).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstddef>

namespace lumo::test {

class PairedTiming {
 public:
  explicit PairedTiming(benchmark::State& state) : state_(state) {}
  PairedTiming(const PairedTiming&) = delete;
  PairedTiming& operator=(const PairedTiming&) = delete;
  ~PairedTiming() {
    const double n = static_cast<double>(state_.iterations());
    if (n == 0 || baseline_ == 0) return;
    state_.counters["tested_ms"] = tested_ * 1e3 / n;
    state_.counters["baseline_ms"] = baseline_ * 1e3 / n;
    state_.counters["ratio"] = tested_ / baseline_;
  }

  template <typename Run>
  void Tested(Run run) {
    const double s = Seconds(run);
    tested_ += s;
    state_.SetIterationTime(s);
  }
  template <typename Run>
  void Baseline(Run run) {
    baseline_ += Seconds(run);
  }

 private:
  template <typename Run>
  static double Seconds(Run& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  benchmark::State& state_;
  double tested_ = 0;
  double baseline_ = 0;
};

// Bytes of the heap in use (small blocks and mapped ones).
inline std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace lumo::test
