#pragma once

// Benchmarks of the tables: the tested code and its baseline are timed in the
// same iteration, so that every figure comes with its baseline from the same
// run. The benchmark's time is the tested code's (manual time); the counters
// give both times per iteration and their ratio (tested / baseline).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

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
  // The baseline of appending records: count write() calls of recordBytes
  // blanks each into a new file at path (opened and closed untimed).
  void BaselineWrites(const std::string& path, std::size_t recordBytes, long count) {
    const std::vector<char> record(recordBytes, ' ');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Baseline([&] {
      for (long i = 0; i < count; ++i) {
        if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
          state_.SkipWithError("write failed");
        }
      }
    });
    ::close(fd);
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
