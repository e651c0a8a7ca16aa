// Address table speed at 1k, 10k and 100k addresses, each figure beside its
// baseline from the same iteration (counters baseline_ms, tested_ms,
// ratio = tested / baseline):
//  - FindNumber (the incoming-call path) for a number that matches nothing,
//    one that matches by final part and one that matches with the area code,
//    against one look-up of the number in a hash map of the stored numbers;
//  - a rename followed by a look-up, against writing the record's bytes;
//  - appending the addresses one by one, against write() of the same bytes
//    in records of that size;
//  - naming charge rows (1k, 10k, 100k rows from 10k addresses) with the
//    batch look-up, against a hash map from number to designation.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "addressbook/address_table.h"
#include "dialing/number_filter.h"
#include "tests/bench/paired_timing.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::PairedTiming;

constexpr int kBoth = AddressTable::kMatchTelephone | AddressTable::kMatchFax;
constexpr std::size_t kRecordBytes = 1 + 6 * 40 + 10 + 40 + 80 + 4 * 64 + 12 + 12 + 1 + 40 + 254;

// In a folder of this run, removed at its end.
std::filesystem::path ScratchDir() {
  static const test::TempFolder folder;
  return folder.Path();
}

AddressRecord Address(long i) {
  AddressRecord r;
  r[AddressRecord::kDesignation] = "Dirección " + std::to_string(i);
  r[AddressRecord::kCompany] = "Empresa Peña y Núñez S.L.";
  r[AddressRecord::kTelephone] = "+49 (30) " + std::to_string(4000000 + i * 7);
  r[AddressRecord::kFax] = "030 / " + std::to_string(5000000 + i * 7);
  r[AddressRecord::kNotes] = std::string(200, 'n');
  return r;
}

// An open address book of n addresses, made once per size and kept for the run.
class AddressBook {
 public:
  explicit AddressBook(long n) : n_(n) {
    path_ = (ScratchDir() / ("Lumoadr" + std::to_string(n) + ".dbf")).string();
    table_.Open(path_);
    for (long i = 0; i < n; ++i) table_.Append(Address(i));
    table_.SetAreaCode("030");
  }
  ~AddressBook() { table_.Close(); }
  static AddressBook& Of(long n) {
    ScratchDir();  // made first, so that it goes after the books
    static std::map<long, std::unique_ptr<AddressBook>> books;
    auto& book = books[n];
    if (!book) book = std::make_unique<AddressBook>(n);
    return *book;
  }
  AddressTable& Table() { return table_; }
  const std::string& Path() const { return path_; }
  long Size() const { return n_; }

 private:
  long n_;
  std::string path_;
  AddressTable table_;
};

// The raw look-up: the stored numbers, filtered, in a hash map.
std::unordered_map<std::string, long> HashOfNumbers(long n) {
  std::unordered_map<std::string, long> numbers;
  for (long i = 0; i < n; ++i) {
    const AddressRecord r = Address(i);
    numbers.emplace(FilterNumber(r[AddressRecord::kTelephone], kFilterDigits), i + 1);
    numbers.emplace(FilterNumber(r[AddressRecord::kFax], kFilterDigits), i + 1);
  }
  return numbers;
}

// A thousand look-ups an iteration: its milliseconds are microseconds a look-up.
constexpr int kLookUps = 1000;

void FindNumber(benchmark::State& state, const std::string& number, bool found) {
  const long n = state.range(0);
  AddressTable& table = AddressBook::Of(n).Table();
  const std::unordered_map<std::string, long> hash = HashOfNumbers(n);
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Tested([&] {
      for (int i = 0; i < kLookUps; ++i) {
        const long recno = table.FindNumber(number, kBoth);
        if ((recno > 0) != found) state.SkipWithError("wrong record");
        benchmark::DoNotOptimize(recno);
      }
    });
    timing.Baseline([&] {
      for (int i = 0; i < kLookUps; ++i) benchmark::DoNotOptimize(hash.find(number));
    });
  }
}

void BM_FindNumberNoMatch(benchmark::State& state) {
  FindNumber(state, "0891234567", false);
}
// The telephone of the last address without its country and area code.
void BM_FindNumberByFinalPart(benchmark::State& state) {
  FindNumber(state, std::to_string(4000000 + (state.range(0) - 1) * 7), true);
}
// The fax of the last address, stored with the area code, given without.
void BM_FindNumberWithTheAreaCode(benchmark::State& state) {
  FindNumber(state, std::to_string(5000000 + (state.range(0) - 1) * 7), true);
}

// Renames the first address back and forth, each time followed by a look-up:
// the change carries the cost of keeping the numbers up to date.
void BM_RenameAndFindNumber(benchmark::State& state) {
  const long n = state.range(0);
  AddressBook& book = AddressBook::Of(n);
  AddressTable& table = book.Table();
  AddressRecord first;
  table.Read(1, first);
  AddressRecord renamed = first;
  renamed[AddressRecord::kDesignation] = "Zz " + first[AddressRecord::kDesignation];
  const int fd = ::open(book.Path().c_str(), O_RDONLY);
  const std::string raw = (ScratchDir() / "rename_raw.dat").string();
  const int rawFd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char record[kRecordBytes];
  bool moved = false;
  PairedTiming timing(state);
  for (auto _ : state) {
    moved = !moved;
    timing.Tested([&] {
      table.Write(1, moved ? renamed : first);
      benchmark::DoNotOptimize(table.FindNumber("0891234567", kBoth));
    });
    ::pread(fd, record, sizeof record, 0);
    timing.Baseline([&] { benchmark::DoNotOptimize(::pwrite(rawFd, record, sizeof record, 0)); });
  }
  table.Write(1, first);
  ::close(fd);
  ::close(rawFd);
  std::filesystem::remove(raw);
}

void BM_AppendAddresses(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<AddressRecord> addresses;
  for (long i = 0; i < n; ++i) addresses.push_back(Address(i));
  const std::string path = (ScratchDir() / "append.dbf").string();
  const std::string raw = (ScratchDir() / "append_raw.dat").string();
  PairedTiming timing(state);
  for (auto _ : state) {
    std::filesystem::remove(path);
    std::filesystem::remove((ScratchDir() / "append.lumoidx").string());
    auto table = std::make_unique<AddressTable>();
    table->Open(path);
    timing.Tested([&] {
      for (const AddressRecord& r : addresses) {
        if (table->Append(r) != AddressTable::kStored) state.SkipWithError("append failed");
      }
    });
    table.reset();
    timing.BaselineWrites(raw, kRecordBytes, n);
  }
  std::filesystem::remove(path);
  std::filesystem::remove(raw);
  state.SetItemsProcessed(state.iterations() * n);
}

// Rows of a charge list: most called numbers belong to one of the 10000
// addresses (local numbers, matching by final part, and faxes with the area
// code), some to nobody.
std::vector<std::string> ChargeRowNumbers(long rows, long addresses) {
  std::mt19937 random(static_cast<unsigned>(rows));
  std::vector<std::string> numbers;
  for (long i = 0; i < rows; ++i) {
    const long a = static_cast<long>(random() % static_cast<unsigned>(addresses));
    switch (random() % 5) {
      case 0:
        numbers.push_back("0891" + std::to_string(random() % 1000000));
        break;
      case 1:
      case 2:
        numbers.push_back(std::to_string(4000000 + a * 7));
        break;
      default:
        numbers.push_back("030" + std::to_string(5000000 + a * 7));
        break;
    }
  }
  return numbers;
}

void BM_NameChargeRows(benchmark::State& state) {
  constexpr long kAddresses = 10000;
  const long rows = state.range(0);
  AddressTable& table = AddressBook::Of(kAddresses).Table();
  const std::vector<std::string> numbers = ChargeRowNumbers(rows, kAddresses);
  // The baseline: every number a row can hold, with its designation, in a hash map.
  std::unordered_map<std::string, std::string> names;
  for (long a = 0; a < kAddresses; ++a) {
    const std::string designation = "Dirección " + std::to_string(a);
    names.emplace(std::to_string(4000000 + a * 7), designation);
    names.emplace("030" + std::to_string(5000000 + a * 7), designation);
  }
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Tested([&] {
      const std::vector<std::string> named = table.DesignationsOfNumbers(numbers, kBoth);
      benchmark::DoNotOptimize(named.data());
    });
    timing.Baseline([&] {
      std::vector<std::string> named(numbers.size());
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (auto it = names.find(numbers[i]); it != names.end()) named[i] = it->second;
      }
      benchmark::DoNotOptimize(named.data());
    });
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L}) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindNumberNoMatch)->Apply(Sizes);
BENCHMARK(BM_FindNumberByFinalPart)->Apply(Sizes);
BENCHMARK(BM_FindNumberWithTheAreaCode)->Apply(Sizes);
BENCHMARK(BM_RenameAndFindNumber)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendAddresses)->Apply(Sizes);
BENCHMARK(BM_NameChargeRows)->Apply(Sizes);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
