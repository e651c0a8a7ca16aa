// The charge overview's list at 1000, 10000 and 100000 stored calls with an
// address book of 10000 addresses: reading the records alone (the baseline),
// building the rows without and with their names, and sorting the named rows
// by each column beside copying them (what every sort iteration also does).
// The calls go to one distinct number in twenty (at most 5000 numbers), half
// of which belong to an address.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "addressbook/address_table.h"
#include "records/charge_list.h"
#include "records/charge_table.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

constexpr int kAddresses = 10000;

std::string Number(int n) {
  return "030" + std::to_string(4000000 + n * 7);
}

class Files {
 public:
  explicit Files(int calls) {
    addresses.Open(folder / "Lumoadr.dbf");
    addresses.SetAreaCode("030");
    for (int i = 0; i < kAddresses; ++i) {
      AddressRecord r;
      r[AddressRecord::kDesignation] = "Dirección " + std::to_string(i);
      // Every second address has a number that calls go to.
      r[AddressRecord::kTelephone] = i % 2 == 0 ? Number(i / 2) : "0891 " + std::to_string(i);
      r[AddressRecord::kFax] = "0892 " + std::to_string(i);
      addresses.Append(r);
    }
    charges.Open(folder / "LumoCharge.dbf");
    const int numbers = std::max(1, std::min(calls / 20, 5000));
    for (int i = 0; i < calls; ++i) {
      ChargeRecord r;
      r.extension = i % 4;
      r.units = static_cast<unsigned>(i % 97);
      r.duration = static_cast<unsigned>((i * 37) % 3600);
      // Numbers 0..numbers/2 have an address, the rest none.
      const int n = (i * 7919) % numbers;
      r.number = n < numbers / 2 ? Number(n) : "0401" + std::to_string(n);
      r.startTime = 946684800 + 60 * static_cast<std::time_t>((i * 7919) % 500000);
      charges.Append(r);
    }
    charges.SetCounters({1000000, 1000000, 1000000, 1000000});
  }
  ~Files() {
    charges.Close();
    addresses.Close();
  }

  test::TempFolder folder;  // made before the tables, removed after them
  ChargeTable charges;
  AddressTable addresses;
};

Files& FilesOf(int calls) {
  static std::map<int, std::unique_ptr<Files>> files;
  auto& entry = files[calls];
  if (!entry) entry = std::make_unique<Files>(calls);
  return *entry;
}

void BM_ReadRecords(benchmark::State& state) {
  Files& files = FilesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ChargeRecord r;
    long rows = 0;
    for (long n = files.charges.First(r); n != 0; n = files.charges.Next(r)) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FillListWithoutNames(benchmark::State& state) {
  Files& files = FilesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ChargeList::Read(files.charges, nullptr, 0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FillListWithNames(benchmark::State& state) {
  Files& files = FilesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ChargeList list = ChargeList::Read(files.charges, &files.addresses, 0);
    if (list.Names().size() < 2) state.SkipWithError("no names found");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

const ChargeList& NamedList(int calls) {
  static std::map<int, ChargeList> lists;
  auto [entry, added] = lists.try_emplace(calls);
  if (added) entry->second = ChargeList::Read(FilesOf(calls).charges, &FilesOf(calls).addresses, 0);
  return entry->second;
}

void BM_CopyRows(benchmark::State& state) {
  const ChargeList& list = NamedList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ChargeList copy = list;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortRows(benchmark::State& state) {
  const ChargeList& list = NamedList(static_cast<int>(state.range(0)));
  const auto column = static_cast<ChargeColumn>(state.range(1));
  for (auto _ : state) {
    ChargeList copy = list;
    copy.Sort(column);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int calls : {1000, 10000, 100000}) b->Arg(calls);
}
void SizesAndColumns(benchmark::internal::Benchmark* b) {
  for (int calls : {1000, 10000, 100000}) {
    for (int column = 0; column < kChargeColumnCount; ++column) b->Args({calls, column});
  }
}

BENCHMARK(BM_ReadRecords)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillListWithoutNames)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillListWithNames)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRows)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRows)->Apply(SizesAndColumns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
