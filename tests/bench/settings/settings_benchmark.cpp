// Start-up and shutdown cost of the settings: reading the program's REGEDIT4
// file and loading every section, and saving every section and writing the file.
#include <benchmark/benchmark.h>

#include "platform/registry/regedit4_reader.h"
#include "platform/registry/regedit4_writer.h"
#include "platform/registry/registry_store.h"
#include "settings/settings.h"

namespace lumo {
namespace {

// Fills a settings object, saves it to a store and writes the store as text, so the benchmarks
// below read a file in the form the program itself produces.
std::string ProgramFile() {
  CSettings settings;
  for (auto& name : settings.IntGvName) name = "Peña";
  settings.Msns.SetMsn(0, 0, "4711");
  RegistryStore store;
  settings.SaveAll(store);
  return Regedit4Writer::Write(store);
}

// The text is built once, untimed. Each iteration takes a new store and new settings, so no load
// finds values left by the one before.
void BM_ReadFileAndLoadAll(benchmark::State& state) {
  const std::string file = ProgramFile();
  for (auto _ : state) {
    RegistryStore store;
    Regedit4Reader::Read(file, store);
    CSettings settings;
    benchmark::DoNotOptimize(settings.LoadAll(store, ScreenSize{1920, 1080}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadFileAndLoadAll);

void BM_SaveAllAndWriteFile(benchmark::State& state) {
  const std::string file = ProgramFile();
  RegistryStore store;
  Regedit4Reader::Read(file, store);
  CSettings settings;
  // The store already holds the file's values, so the timed saves write over existing entries
  // instead of filling an empty store.
  settings.LoadAll(store, ScreenSize{1920, 1080});
  for (auto _ : state) {
    settings.SaveAll(store);
    benchmark::DoNotOptimize(Regedit4Writer::Write(store));
  }
}
BENCHMARK(BM_SaveAllAndWriteFile);

// A large file of plain values: the reader's throughput.
void BM_ReadLargeFile(benchmark::State& state) {
  std::string file = "REGEDIT4\r\n\r\n";
  // 1000 keys with 20 text and 20 binary values each make 40000 values, the binary ones ten bytes
  // long.
  for (int k = 0; k < 1000; ++k) {
    file += "[HKEY_USERS\\Bench\\Key" + std::to_string(k) + "]\r\n";
    for (int v = 0; v < 20; ++v) {
      file += "\"Value" + std::to_string(v) + "\"=\"some text of a value\"\r\n";
      file += "\"Bin" + std::to_string(v) + "\"=hex:00,01,02,03,04,05,06,07,08,09\r\n";
    }
  }
  for (auto _ : state) {
    // A new store for each pass keeps the reader from meeting keys of the previous one; its
    // construction and destruction are timed too.
    RegistryStore store;
    benchmark::DoNotOptimize(Regedit4Reader::Read(file, store));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
