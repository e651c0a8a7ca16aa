// Charge table speed, each figure beside its baseline from the same
// iteration (counters baseline_ms, tested_ms, ratio = tested / baseline):
//  - appending calls one by one against write() of the same bytes in records
//    of that size (neither syncs);
//  - reading every call in record order and in index order against read()
//    per record;
//  - opening a table (its stored index checked against every key) against
//    reading the whole file with read(), with the heap it keeps per record;
//  - the chronological order against std::sort of the same times, for times
//    all equal, all distinct, few distinct, in time order and nearly so.
// Sizes 1k, 10k, 100k and 1M calls.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "records/charge_table.h"
#include "records/chronological_order.h"
#include "tests/bench/paired_timing.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::PairedTiming;

constexpr std::size_t kRecordBytes = 1 + 16 + 1 + 30 + 6 + 6;
constexpr std::time_t kFirstCall = 1420070400;  // 2015-01-01

// In a folder of this run, removed at its end.
std::string ScratchPath(const std::string& name) {
  static const test::TempFolder folder;
  return folder / name;
}

void RemoveTable(const std::string& dbf) {
  std::filesystem::remove(dbf);
  std::filesystem::remove(dbf.substr(0, dbf.size() - 4) + ".lumoidx");
}

// Calls as the telephone system reports them: in time order, a few minutes
// apart, from a few thousand numbers.
std::vector<ChargeRecord> Calls(long n) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::vector<ChargeRecord> calls(static_cast<std::size_t>(n));
  std::time_t start = kFirstCall;
  for (ChargeRecord& r : calls) {
    start += 60 * static_cast<std::time_t>(1 + random() % 30);
    r.startTime = start;
    r.extension = static_cast<int>(random() % 4);
    r.units = static_cast<unsigned>(random() % 97);
    r.duration = static_cast<unsigned>(random() % 3600);
    r.number = "030" + std::to_string(1000000 + random() % 5000);
  }
  return calls;
}

// A table of n calls, written once per size and kept for the run.
const std::string& TableOf(long n) {
  static std::map<long, std::string> tables;
  auto [it, fresh] = tables.try_emplace(n, ScratchPath("table_" + std::to_string(n) + ".dbf"));
  if (fresh) {
    RemoveTable(it->second);
    ChargeTable table;
    table.Open(it->second);
    for (const ChargeRecord& r : Calls(n)) table.Append(r);
    table.Close();
  }
  return it->second;
}

// A file of n records of the charge table's length.
std::string RawFileOf(long n) {
  const std::string path = ScratchPath("raw_" + std::to_string(n) + ".dat");
  std::vector<char> bytes(kRecordBytes * static_cast<std::size_t>(n), ' ');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written ? path : std::string();
}

void BM_AppendCalls(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<ChargeRecord> calls = Calls(n);
  const std::string path = ScratchPath("append.dbf");
  const std::string raw = ScratchPath("append_raw.dat");
  PairedTiming timing(state);
  for (auto _ : state) {
    RemoveTable(path);
    auto table = std::make_unique<ChargeTable>();
    table->Open(path);
    timing.Tested([&] {
      for (const ChargeRecord& r : calls) {
        if (!table->Append(r)) state.SkipWithError("append failed");
      }
    });
    table.reset();
    timing.BaselineWrites(raw, kRecordBytes, n);
  }
  RemoveTable(path);
  std::filesystem::remove(raw);
  state.SetItemsProcessed(state.iterations() * n);
}

// One record after the other, by record number or along the index.
void ReadCalls(benchmark::State& state, bool indexOrder) {
  const long n = state.range(0);
  const std::string raw = RawFileOf(n);
  ChargeTable table;
  table.Open(TableOf(n));
  char record[kRecordBytes];
  PairedTiming timing(state);
  for (auto _ : state) {
    long rows = 0;
    timing.Tested([&] {
      ChargeRecord r;
      if (indexOrder) {
        for (long recno = table.First(r); recno != 0; recno = table.Next(r)) ++rows;
      } else {
        for (long recno = 1; recno <= n; ++recno) rows += table.Read(recno, r);
      }
    });
    if (rows != n) state.SkipWithError("records missing");
    const int fd = ::open(raw.c_str(), O_RDONLY);
    timing.Baseline([&] {
      long got = 0;
      while (::read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record)) ++got;
      benchmark::DoNotOptimize(got);
    });
    ::close(fd);
  }
  std::filesystem::remove(raw);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReadInRecordOrder(benchmark::State& state) {
  ReadCalls(state, false);
}
void BM_ReadInIndexOrder(benchmark::State& state) {
  ReadCalls(state, true);
}

// Opening checks the stored index against the key of every record; the
// baseline reads the whole file once. heap_per_record: what the open table
// keeps on the heap, per record.
void BM_OpenTable(benchmark::State& state) {
  const long n = state.range(0);
  const std::string& path = TableOf(n);
  std::vector<char> chunk(1u << 20);
  std::size_t kept = 0;
  PairedTiming timing(state);
  for (auto _ : state) {
    const std::size_t before = test::HeapInUse();
    auto table = std::make_unique<ChargeTable>();
    timing.Tested([&] {
      if (!table->Open(path)) state.SkipWithError("open failed");
    });
    kept = test::HeapInUse() - before;
    table.reset();
    const int fd = ::open(path.c_str(), O_RDONLY);
    timing.Baseline([&] {
      while (::read(fd, chunk.data(), chunk.size()) > 0) {
      }
    });
    ::close(fd);
  }
  state.counters["heap_per_record"] = static_cast<double>(kept) / static_cast<double>(n);
  state.counters["heap_mb"] = static_cast<double>(kept) / (1 << 20);
}

enum Distribution { kAllEqual, kAllDistinct, kFewDistinct, kInTimeOrder, kNearlyInTimeOrder };

std::vector<std::time_t> Times(Distribution distribution, long n) {
  std::mt19937 random(7);
  std::vector<std::time_t> times(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    std::time_t& t = times[static_cast<std::size_t>(i)];
    switch (distribution) {
      case kAllEqual:
        t = kFirstCall;
        break;
      case kAllDistinct:  // whole minutes over twenty years, each once
        t = kFirstCall + 60 * static_cast<std::time_t>(i) * 7;
        break;
      case kFewDistinct:
        t = kFirstCall + 60 * static_cast<std::time_t>(random() % 500);
        break;
      case kInTimeOrder:
        t = kFirstCall + 60 * static_cast<std::time_t>(i / 3);
        break;
      case kNearlyInTimeOrder:  // one call in a hundred an hour early (a clock put back)
        t = kFirstCall + 60 * static_cast<std::time_t>(i / 3) - (random() % 100 == 0 ? 3600 : 0);
        break;
    }
  }
  if (distribution == kAllDistinct) std::shuffle(times.begin(), times.end(), random);
  return times;
}

void BM_ChronologicalOrder(benchmark::State& state) {
  const auto distribution = static_cast<Distribution>(state.range(0));
  const long n = state.range(1);
  const std::vector<std::time_t> times = Times(distribution, n);
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Tested([&] { benchmark::DoNotOptimize(ChronologicalPermutation(times)); });
    timing.Baseline([&] {
      std::vector<std::time_t> keys = times;
      std::sort(keys.begin(), keys.end());
      benchmark::DoNotOptimize(keys.data());
    });
  }
  state.SetLabel((const char*[]){"all equal", "all distinct", "few distinct", "in time order",
                                 "nearly in time order"}[distribution]);
}

void Sizes(benchmark::internal::Benchmark* b, bool million) {
  for (long n : {1000L, 10000L, 100000L}) b->Arg(n);
  if (million) b->Arg(1000000);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AppendCalls)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_ReadInRecordOrder)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_ReadInIndexOrder)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_OpenTable)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_ChronologicalOrder)->Apply([](auto* b) {
  for (int d : {kAllEqual, kAllDistinct, kFewDistinct, kInTimeOrder, kNearlyInTimeOrder}) {
    for (long n : {1000L, 10000L, 100000L, 1000000L}) b->Args({d, n});
  }
  b->UseManualTime()->Unit(benchmark::kMillisecond);
});

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
