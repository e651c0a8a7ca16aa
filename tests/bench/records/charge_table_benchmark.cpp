// Charge table speed: the chronological order against a plain sort of the
// same keys, appending calls one by one and reading them in index order,
// each beside plain file I/O of the same bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "records/charge_table.h"
#include "records/chronological_order.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

constexpr int kRecords = 100000;
constexpr std::size_t kRecordBytes = 1 + 16 + 1 + 30 + 6 + 6;

// 100000 start times over 500 distinct minutes: many equal times.
std::vector<std::time_t> ManyEqualTimes() {
  std::mt19937 random(7);
  std::vector<std::time_t> times(kRecords);
  for (std::time_t& t : times) t = 946684800 + 60 * static_cast<std::time_t>(random() % 500);
  return times;
}

void BM_ChronologicalOrder(benchmark::State& state) {
  const std::vector<std::time_t> times = ManyEqualTimes();
  for (auto _ : state) benchmark::DoNotOptimize(ChronologicalPermutation(times));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ChronologicalOrder)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheSameKeys(benchmark::State& state) {
  const std::vector<std::time_t> times = ManyEqualTimes();
  for (auto _ : state) {
    std::vector<std::time_t> keys = times;
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StdSortOfTheSameKeys)->Unit(benchmark::kMillisecond);

// In a folder of this run, removed at its end.
std::string ScratchPath(const char* name) {
  static const lumo::test::TempFolder folder;
  return folder / name;
}

void RemoveTable(const std::string& path) {
  std::filesystem::remove(path + ".dbf");
  std::filesystem::remove(path + ".lumoidx");
}

ChargeRecord CallNumber(int i) {
  ChargeRecord r;
  r.extension = i % 4;
  r.units = static_cast<unsigned>(i % 97);
  r.duration = static_cast<unsigned>(i % 3600);
  r.number = "0301234" + std::to_string(i);
  r.startTime = 946684800 + 60 * static_cast<std::time_t>((i * 7919) % 200000);
  return r;
}

void BM_AppendCallsOneByOne(benchmark::State& state) {
  const std::string path = ScratchPath("append");
  for (auto _ : state) {
    state.PauseTiming();
    RemoveTable(path);
    ChargeTable table;
    table.Open(path + ".dbf");
    state.ResumeTiming();
    for (int i = 0; i < kRecords; ++i) {
      if (!table.Append(CallNumber(i))) state.SkipWithError("append failed");
    }
    table.Close();
  }
  RemoveTable(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendCallsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAndReadInIndexOrder(benchmark::State& state) {
  const std::string path = ScratchPath("read");
  RemoveTable(path);
  {
    ChargeTable table;
    table.Open(path + ".dbf");
    for (int i = 0; i < kRecords; ++i) table.Append(CallNumber(i));
    table.Close();
  }
  for (auto _ : state) {
    ChargeTable table;
    table.Open(path + ".dbf");
    ChargeRecord r;
    long rows = 0;
    for (long n = table.First(r); n != 0; n = table.Next(r)) ++rows;
    if (rows != kRecords) state.SkipWithError("records missing");
    table.Close();
  }
  RemoveTable(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenAndReadInIndexOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same bytes with plain file I/O: one write per record, then one
// sequential read of the records.
void BM_RawWriteOneByOne(benchmark::State& state) {
  const std::string path = ScratchPath("raw.dat");
  char record[kRecordBytes];
  std::fill(std::begin(record), std::end(record), ' ');
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < kRecords; ++i) {
      if (::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
        state.SkipWithError("write failed");
      }
    }
    ::close(fd);
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RawWriteOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawReadRecords(benchmark::State& state) {
  const std::string path = ScratchPath("raw.dat");
  {
    std::vector<char> bytes(kRecordBytes * kRecords, ' ');
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("write failed");
    }
    ::close(fd);
  }
  char record[kRecordBytes];
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    long rows = 0;
    while (std::fread(record, sizeof record, 1, f) == 1) ++rows;
    std::fclose(f);
    benchmark::DoNotOptimize(rows);
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RawReadRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
