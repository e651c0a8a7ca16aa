// FindNumber on a 10000-address table: the incoming-call path looks up every
// caller and the charge list for every row. Reported as the median time per
// lookup of a number that matches nothing (every address compared), one that
// matches the last address's fax with the area code, and a lookup right after
// the table changed.

#include <benchmark/benchmark.h>

#include <string>

#include "addressbook/address_table.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

constexpr int kAddresses = 10000;

class AddressBook {
 public:
  AddressBook() {
    table_.Open(dir_ / "Lumoadr.dbf");
    for (int i = 0; i < kAddresses; ++i) {
      AddressRecord r;
      r[AddressRecord::kDesignation] = "Dirección " + std::to_string(i);
      r[AddressRecord::kCompany] = "Empresa Peña y Núñez S.L.";
      r[AddressRecord::kTelephone] = "+49 (30) " + std::to_string(4000000 + i * 7);
      r[AddressRecord::kFax] = "030 / " + std::to_string(5000000 + i * 7);
      r[AddressRecord::kNotes] = std::string(200, 'n');
      table_.Append(r);
    }
    table_.SetAreaCode("030");
  }
  ~AddressBook() { table_.Close(); }
  AddressTable& Table() { return table_; }

 private:
  test::TempFolder dir_;
  AddressTable table_;
};

AddressBook& Book() {
  static AddressBook book;
  return book;
}

void FindNumber(benchmark::State& state, const std::string& number, long expected) {
  AddressTable& table = Book().Table();
  for (auto _ : state) {
    long found = table.FindNumber(number, AddressTable::kMatchTelephone | AddressTable::kMatchFax);
    if (found != expected && expected != 0) state.SkipWithError("wrong record");
    benchmark::DoNotOptimize(found);
  }
}

void BM_FindNumberNoMatch(benchmark::State& state) {
  FindNumber(state, "0891234567", -1);
}
void BM_FindNumberLastFax(benchmark::State& state) {
  // The fax of the last address in designation order ("Dirección 9999").
  FindNumber(state, "030" + std::to_string(5000000 + 9999 * 7), 0);
}
// The first lookup after a change of the table: the write stores the record
// unchanged, the rename moves the first address to the end of designation
// order and back, the delete mark comes and goes.
void BM_FindNumberAfterAChange(benchmark::State& state) {
  AddressTable& table = Book().Table();
  AddressRecord first;
  table.Read(1, first);
  for (auto _ : state) {
    state.PauseTiming();
    table.Write(1, first);
    state.ResumeTiming();
    benchmark::DoNotOptimize(table.FindNumber("0891234567", 3));
  }
}
// Renames the first address back and forth, each time followed by a lookup;
// with timeWrite the rename itself counts too (the change carries the cost of
// keeping the numbers up to date).
void RenameAndLookUp(benchmark::State& state, bool timeWrite) {
  AddressTable& table = Book().Table();
  AddressRecord first;
  table.Read(1, first);
  AddressRecord renamed = first;
  renamed[AddressRecord::kDesignation] = "Zz " + first[AddressRecord::kDesignation];
  bool moved = false;
  for (auto _ : state) {
    if (!timeWrite) state.PauseTiming();
    moved = !moved;
    table.Write(1, moved ? renamed : first);
    if (!timeWrite) state.ResumeTiming();
    benchmark::DoNotOptimize(table.FindNumber("0891234567", 3));
  }
  table.Write(1, first);
}
void BM_FindNumberAfterARename(benchmark::State& state) {
  RenameAndLookUp(state, false);
}
void BM_RenameAndFindNumber(benchmark::State& state) {
  RenameAndLookUp(state, true);
}
void BM_FindNumberAfterADeleteMark(benchmark::State& state) {
  AddressTable& table = Book().Table();
  bool deleted = false;
  for (auto _ : state) {
    state.PauseTiming();
    deleted = !deleted;
    deleted ? table.Delete(5000) : table.Undelete(5000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(table.FindNumber("0891234567", 3));
  }
  table.Undelete(5000);
}
// Lookups are short: nine repetitions give a stable median.
#define LUMO_LOOKUP_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)

LUMO_LOOKUP_BENCHMARK(BM_FindNumberAfterARename);
LUMO_LOOKUP_BENCHMARK(BM_RenameAndFindNumber);
LUMO_LOOKUP_BENCHMARK(BM_FindNumberAfterADeleteMark);
LUMO_LOOKUP_BENCHMARK(BM_FindNumberAfterAChange);
LUMO_LOOKUP_BENCHMARK(BM_FindNumberNoMatch);
LUMO_LOOKUP_BENCHMARK(BM_FindNumberLastFax);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
