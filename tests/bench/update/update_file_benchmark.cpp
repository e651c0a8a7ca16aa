// Loading speed of update files: a realistic file of records in CR LF lines, and a
// large sparse file that is almost all ignored bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "update/update_file.h"

namespace {

// In a folder of this run, removed at its end.
std::string TempPath(const char* name) {
  static const lumo::test::TempFolder folder;
  return folder / name;
}

// A file of `blocks` blocks, each of `records` 32-byte data records.
std::string WriteRecordFile(int blocks, int records) {
  const std::string path = TempPath("records.dat");
  std::string text = ";KBQ-V2\r\n;010400\r\n";
  char line[128];
  for (int b = 0; b < blocks; ++b) {
    for (int r = 0; r < records; ++r) {
      const unsigned address = (r * 32) & 0xFFFF;
      unsigned sum = 32 + (address >> 8) + (address & 0xFF);
      int n = std::snprintf(line, sizeof line, ":20%04X00", address);
      for (int i = 0; i < 32; ++i) {
        const unsigned value = (r * 7 + i * 13 + b) & 0xFF;
        sum += value;
        n += std::snprintf(line + n, sizeof line - n, "%02X", value);
      }
      std::snprintf(line + n, sizeof line - n, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
    text += ";block\r\n";
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return path;
}

// Loads the file once per iteration, reports the bytes read per second and removes it.
void LoadRepeatedly(benchmark::State& state, const std::string& path, std::uint64_t size) {
  for (auto _ : state) {
    lumo::CUpdateFile file(path);
    if (!file.Open() || !file.LoadBlocks()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(file.TotalLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  std::filesystem::remove(path);
}

void BM_LoadRecordFile(benchmark::State& state) {
  const std::string path = WriteRecordFile(4, static_cast<int>(state.range(0)));
  const auto size = std::filesystem::file_size(path);
  LoadRepeatedly(state, path, static_cast<std::uint64_t>(size));
}
BENCHMARK(BM_LoadRecordFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadSparseFile(benchmark::State& state) {
  const std::string path = TempPath("sparse.dat");
  const std::string head = ";KBQ-V2\r\n;010400\r\n:0300300002337A1E\r\n;block\r\n";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), out);
  const off_t size = static_cast<off_t>(state.range(0)) << 20;
  if (ftruncate(fileno(out), size) != 0) state.SkipWithError("ftruncate failed");
  std::fclose(out);
  LoadRepeatedly(state, path, static_cast<std::uint64_t>(size));
}
BENCHMARK(BM_LoadSparseFile)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
