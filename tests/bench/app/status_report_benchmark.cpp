// Loading a kept status report, beside its baseline from the same iteration
// (counters baseline_ms, tested_ms, ratio = tested / baseline): the baseline
// reads the whole file once with read(), the least any loader that looks at
// every line pays. heap_mb: what the loaded report keeps on the heap; it
// stops growing at the report's line limit. Sizes 1k, 10k, 100k and 1M lines
// (about 60 bytes each, CR LF line ends).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/status_report.h"
#include "tests/bench/paired_timing.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::PairedTiming;

// A report of n lines, written once per size and kept for the run.
const std::string& ReportOf(long n) {
  static const test::TempFolder folder;
  static std::map<long, std::string> reports;
  auto [it, fresh] = reports.try_emplace(n, folder / ("Lumo_" + std::to_string(n) + ".txt"));
  if (fresh) {
    std::FILE* file = std::fopen(it->second.c_str(), "wb");
    std::fprintf(file, "%ld\r\n", n);
    for (long i = 0; i < n; ++i) {
      std::fprintf(file, "Llamada entrante de 0301234567 %ld\t2\t05.03.2024\t09:07:00\r\n", i);
    }
    std::fclose(file);
  }
  return it->second;
}

void BM_LoadKeptReport(benchmark::State& state) {
  const long n = state.range(0);
  const std::string& path = ReportOf(n);
  std::vector<char> chunk(1u << 20);
  std::size_t kept = 0;
  PairedTiming timing(state);
  for (auto _ : state) {
    const std::size_t before = test::HeapInUse();
    auto report = std::make_unique<CStatusReport>();
    timing.Tested([&] {
      if (!report->Load(path)) state.SkipWithError("load failed");
    });
    kept = test::HeapInUse() - before;
    report.reset();
    const int fd = ::open(path.c_str(), O_RDONLY);
    timing.Baseline([&] {
      while (::read(fd, chunk.data(), chunk.size()) > 0) {
      }
    });
    ::close(fd);
  }
  state.counters["heap_mb"] = static_cast<double>(kept) / (1 << 20);
}
BENCHMARK(BM_LoadKeptReport)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
