// The main window's address list at 1k, 10k and 100k addresses, each figure
// beside its baseline from the same iteration (counters baseline_ms,
// tested_ms, ratio = tested / baseline):
//  - filling the model from the table (read in designation order, rows made,
//    sorted), against reading the table alone and against filling a plain
//    QStandardItemModel with the same texts from the same read;
//  - sorting by each column (after a sort by another one), against a
//    std::stable_sort of the same keys;
//  - the list after one edit (the record written, its row following),
//    against writing the record alone; and against filling the list anew.
// Google Benchmark's own time is the tested code's.

#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "addressbook/address_list_rows.h"
#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "app/ui/address_list_model.h"
#include "tests/bench/paired_timing.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::PairedTiming;

std::filesystem::path ScratchDir() {
  static const test::TempFolder folder;
  return folder.Path();
}

// Designations in a scattered order, so that sorting has work to do.
AddressRecord Address(long i) {
  AddressRecord r;
  const long key = (i * 7919) % 1000003;
  r[AddressRecord::kDesignation] = "Dirección " + std::to_string(key);
  r[AddressRecord::kTelephone] = "030 " + std::to_string(4000000 + (i * 104729) % 999983);
  return r;
}

class AddressBook {
 public:
  explicit AddressBook(long n) {
    table_.Open((ScratchDir() / ("Lumoadr" + std::to_string(n) + ".dbf")).string());
    for (long i = 0; i < n; ++i) table_.Append(Address(i));
    for (int slot = 0; slot < 40; ++slot) {
      directory_.SetNumber(slot, Address(slot * (n / 40))[AddressRecord::kTelephone]);
    }
  }
  static AddressBook& Of(long n) {
    ScratchDir();
    static std::map<long, std::unique_ptr<AddressBook>> books;
    auto& book = books[n];
    if (!book) book = std::make_unique<AddressBook>(n);
    return *book;
  }
  AddressTable& Table() { return table_; }
  SpeedDialDirectory& Directory() { return directory_; }

 private:
  AddressTable table_;
  SpeedDialDirectory directory_;
};

void BM_FillModel(benchmark::State& state) {
  AddressBook& book = AddressBook::Of(state.range(0));
  AddressListModel model(book.Table(), book.Directory());
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Tested([&] { model.Fill(); });
    timing.Baseline([&] {
      AddressRecord record;
      long rows = 0;
      for (long recno = book.Table().First(record); recno > 0; recno = book.Table().Next(record))
        ++rows;
      benchmark::DoNotOptimize(rows);
    });
  }
  state.counters["rows"] = model.rowCount();
}

void BM_FillModelAgainstStandardItems(benchmark::State& state) {
  AddressBook& book = AddressBook::Of(state.range(0));
  AddressListModel model(book.Table(), book.Directory());
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Tested([&] { model.Fill(); });
    timing.Baseline([&] {
      QStandardItemModel items(0, 3);
      AddressRecord record;
      for (long recno = book.Table().First(record); recno > 0; recno = book.Table().Next(record)) {
        QList<QStandardItem*> row{
            new QStandardItem(QString::fromStdString(record[AddressRecord::kDesignation])),
            new QStandardItem(QString::fromStdString(record[AddressRecord::kTelephone])),
            new QStandardItem()};
        items.appendRow(row);
      }
      items.sort(0);
    });
  }
}

void BM_SortByColumn(benchmark::State& state) {
  AddressBook& book = AddressBook::Of(state.range(0));
  const int column = static_cast<int>(state.range(1));
  AddressListModel model(book.Table(), book.Directory());
  model.Fill();
  PairedTiming timing(state);
  for (auto _ : state) {
    // Both start from the order of the sort by another column.
    state.PauseTiming();
    model.sort((column + 1) % 3);
    std::vector<AddressListRow> keys = model.Rows();
    state.ResumeTiming();
    timing.Tested([&] { model.sort(column); });
    timing.Baseline([&] {
      switch (column) {
        case 0:
          std::stable_sort(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.sortText < b.sortText; });
          break;
        case 1:
          std::stable_sort(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.digits < b.digits; });
          break;
        default:
          std::stable_sort(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.speedDial < b.speedDial; });
      }
      benchmark::DoNotOptimize(keys.data());
    });
  }
}

// One record renamed (it moves in the order) and its row follows.
void EditOne(benchmark::State& state, bool refill) {
  AddressBook& book = AddressBook::Of(state.range(0));
  AddressListModel model(book.Table(), book.Directory());
  model.Fill();
  const long recno = book.Table().RecordCount() / 2;
  AddressRecord record;
  book.Table().Read(recno, record);
  const std::string original = record[AddressRecord::kDesignation];
  PairedTiming timing(state);
  long round = 0;
  for (auto _ : state) {
    record[AddressRecord::kDesignation] = original + (round++ % 2 ? "" : " B");
    timing.Tested([&] {
      book.Table().Write(recno, record);
      if (refill) {
        model.Fill();
      } else {
        model.FollowRecord(recno);
      }
    });
    record[AddressRecord::kDesignation] = original + (round++ % 2 ? "" : " B");
    timing.Baseline([&] { book.Table().Write(recno, record); });
  }
}

void BM_ListAfterOneEdit(benchmark::State& state) {
  EditOne(state, false);
}
void BM_ListFilledAnewAfterOneEdit(benchmark::State& state) {
  EditOne(state, true);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L}) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}
void SizesAndColumns(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L}) {
    for (int column = 0; column < 3; ++column) b->Args({n, column});
  }
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FillModel)->Apply(Sizes);
BENCHMARK(BM_FillModelAgainstStandardItems)->Apply(Sizes);
BENCHMARK(BM_SortByColumn)->Apply(SizesAndColumns);
BENCHMARK(BM_ListAfterOneEdit)->Apply(Sizes);
BENCHMARK(BM_ListFilledAnewAfterOneEdit)->Apply(Sizes);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
