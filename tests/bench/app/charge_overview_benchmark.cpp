// The charge overview at 1000, 10000 and 100000 stored calls with an address
// book of 10000 addresses, against the simulated telephone system on a
// pseudo-terminal, offscreen, with the program's progress window and message
// dialog (the clock runs 100 times fast, so that the progress window's fixed
// pause on closing does not count):
//   BM_OpenOverview     the dialog made (counters read, every call read and
//                       named, sorted by start), shown and painted; baseline:
//                       reading every record of the table alone, same run;
//   BM_RefreshAfterACall  the overview's refresh on a reported call;
//                       baseline: reading every record alone;
//   BM_SortByColumn     a click's sort by each column, the view laid out and
//                       painted anew; baseline: std::sort of the same keys;
//   BM_ResidentMemory   this bench process's resident memory (VmRSS) with
//                       the overview open at 100000 calls, beside the
//                       process before it opened (main window, tables
//                       open); measured first, in a process that has done
//                       nothing else but build the files.
// The calls go to one distinct number in twenty (at most 5000 numbers), half
// of which belong to an address.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/event_pump_clock.h"
#include "app/ui/charge_list_model.h"
#include "app/ui/charge_list_page.h"
#include "app/ui/charge_overview_dialog.h"
#include "app/ui/main_dialog.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_ui_services.h"
#include "platform/clock.h"
#include "records/charge_list.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/bench/paired_timing.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

using test::PairedTiming;
constexpr int kAddresses = 10000;
constexpr int kSizes[] = {1000, 10000, 100000};

std::string Number(int n) {
  return "030" + std::to_string(4000000 + n * 7);
}

// The main window against the simulator, with its address book of 10000
// addresses and one charge file per size.
class Setup {
 public:
  Setup()
      : scaled_(100),
        clock_(scaled_, PaintPump::Run),
        scope_(clock_),
        programUi_(UiServices{&dialogs_, &dialogs_}),
        ports_(7) {
    dialogs_.SetHoldWhile(PaintPump::Running);
    std::filesystem::create_directories(folder_ / "c");
    ::setenv("LUMO_DRIVE_C", (folder_ / "c").c_str(), 1);
    simulator_ = std::make_unique<sim::PtySimulator>(device_);
    ports_.LinkAlso(2, simulator_->SlavePath());
    WriteAddressBook(folder_ / "c/Lumoadr.dbf");
    for (int calls : kSizes) WriteCharges(calls);
    MainObjects::Options options;
    options.registryPath = folder_ / "registry.reg";
    options.snapshotFolder = folder_ / "snapshots";
    options.adjustSettings = [](CSettings& settings, bool) { settings.Port = 2; };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    QCoreApplication::processEvents();
  }
  ~Setup() {
    window_.reset();
    simulator_.reset();
  }

  CMainDlg& Window() { return *window_; }

  // The charge table holds that many calls; the telephone system counted
  // their units.
  void UseCharges(int calls) {
    ChargeTable& charges = window_->Objects().Charges();
    if (current_ != calls) {
      charges.Close();
      charges.Open(ChargeFile(calls));
      current_ = calls;
    }
    const sim::DeviceDate today{2024, 3, 15, 10, 0};
    sim::SimCharges counted(today);
    for (int e = 0; e < 4; ++e) {
      counted.AddCall(e, static_cast<std::uint32_t>(charges.SumUnits(e)), today);
    }
    device_.SetCharges(counted);
  }

 private:
  std::string ChargeFile(int calls) const {
    return folder_ / ("c/charges_" + std::to_string(calls) + ".dbf");
  }
  static void WriteAddressBook(const std::string& path) {
    AddressTable addresses;
    addresses.Open(path);
    for (int i = 0; i < kAddresses; ++i) {
      AddressRecord r;
      r[AddressRecord::kDesignation] = "Dirección " + std::to_string(i);
      r[AddressRecord::kTelephone] = i % 2 == 0 ? Number(i / 2) : "0891 " + std::to_string(i);
      r[AddressRecord::kFax] = "0892 " + std::to_string(i);
      addresses.Append(r);
    }
    addresses.Close();
  }
  void WriteCharges(int calls) const {
    ChargeTable charges;
    charges.Open(ChargeFile(calls));
    const int numbers = std::max(1, std::min(calls / 20, 5000));
    for (int i = 0; i < calls; ++i) {
      ChargeRecord r;
      r.extension = i % 4;
      r.units = static_cast<unsigned>(i % 97);
      r.duration = static_cast<unsigned>((i * 37) % 3600);
      const int n = (i * 7919) % numbers;
      r.number = n < numbers / 2 ? Number(n) : "0401" + std::to_string(n);
      r.startTime = 946684800 + 60 * static_cast<std::time_t>((i * 7919) % 500000);
      charges.Append(r);
    }
    charges.Close();
  }

  ScaledClock scaled_;
  EventPumpClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  test::TempFolder folder_;
  test::PtyLink ports_;
  sim::SimDevice device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
  int current_ = 0;
};

Setup* g_setup = nullptr;

void Paint(QWidget& widget) {
  widget.show();
  widget.repaint();
  QCoreApplication::processEvents();
}

long ReadAll(ChargeTable& charges) {
  ChargeRecord r;
  long rows = 0;
  for (long n = charges.First(r); n != 0; n = charges.Next(r)) ++rows;
  return rows;
}

void BM_OpenOverview(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  g_setup->UseCharges(calls);
  ChargeTable& charges = g_setup->Window().Objects().Charges();
  PairedTiming timing(state);
  for (auto _ : state) {
    std::optional<ChargeOverviewDialog> dialog;
    timing.Baseline([&] { benchmark::DoNotOptimize(ReadAll(charges)); });
    timing.Tested([&] {
      dialog.emplace(g_setup->Window());
      Paint(*dialog);
    });
    if (dialog->ListPage().Model()->rowCount() < calls) state.SkipWithError("rows missing");
    dialog.reset();
    QCoreApplication::processEvents();
  }
}

// A reported call with the overview open: counters, list and totals anew.
void BM_RefreshAfterACall(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  g_setup->UseCharges(calls);
  ChargeTable& charges = g_setup->Window().Objects().Charges();
  ChargeOverviewDialog dialog(g_setup->Window());
  Paint(dialog);
  PairedTiming timing(state);
  for (auto _ : state) {
    timing.Baseline([&] { benchmark::DoNotOptimize(ReadAll(charges)); });
    timing.Tested([&] {
      dialog.OnChargeRecordAdded();
      QCoreApplication::processEvents();  // the refresh runs from the event loop
    });
  }
}

// The keys a column sorts by, in the list's present order.
template <typename Key>
std::vector<Key> Keys(const ChargeList& list, Key (*key)(const ChargeListRow&)) {
  std::vector<Key> keys;
  keys.reserve(list.Size());
  for (const ChargeListRow& row : list.Rows()) keys.push_back(key(row));
  return keys;
}

template <typename Key>
void SortKeys(PairedTiming& timing, const ChargeList& list, Key (*key)(const ChargeListRow&)) {
  std::vector<Key> keys = Keys(list, key);
  timing.Baseline([&] { std::sort(keys.begin(), keys.end()); });
  benchmark::DoNotOptimize(keys.data());
}

void SortBaseline(PairedTiming& timing, const ChargeList& list, ChargeColumn column) {
  switch (column) {
    case ChargeColumn::kStart:
      return SortKeys<std::time_t>(timing, list, [](const ChargeListRow& r) { return r.start; });
    case ChargeColumn::kExtension:
      return SortKeys<int>(timing, list, [](const ChargeListRow& r) { return r.extension; });
    case ChargeColumn::kNumber:
      return SortKeys<std::string>(timing, list, [](const ChargeListRow& r) { return r.number; });
    case ChargeColumn::kName:
      return SortKeys<std::uint32_t>(timing, list,
                                     [](const ChargeListRow& r) { return r.nameRank; });
    case ChargeColumn::kDuration:
      return SortKeys<std::uint32_t>(timing, list,
                                     [](const ChargeListRow& r) { return r.duration; });
    case ChargeColumn::kUnits:
    case ChargeColumn::kPrice:
      return SortKeys<std::int64_t>(timing, list, [](const ChargeListRow& r) { return r.units; });
  }
}

void BM_SortByColumn(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  const int column = static_cast<int>(state.range(1));
  g_setup->UseCharges(calls);
  ChargeOverviewDialog dialog(g_setup->Window());
  Paint(dialog);
  ChargeListPage& page = dialog.ListPage();
  // A selected row, as the user leaves one: its persistent index moves along.
  page.View()->setCurrentIndex(page.Model()->index(calls / 2, 0));
  const ChargeList& list = dialog.Overview().List();
  PairedTiming timing(state);
  for (auto _ : state) {
    // From another order each time (the number's, or the start's for it).
    page.SortBy(column == 2 ? 0 : 2);
    QCoreApplication::processEvents();
    SortBaseline(timing, list, static_cast<ChargeColumn>(column));
    timing.Tested([&] {
      page.SortBy(column);
      page.View()->viewport()->repaint();
      QCoreApplication::processEvents();
    });
  }
}

std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

void BM_ResidentMemory(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  g_setup->UseCharges(calls);
  for (auto _ : state) {
    ::malloc_trim(0);  // what building the tables left behind goes back first
    const std::size_t before = ResidentBytes();
    std::optional<ChargeOverviewDialog> dialog;
    dialog.emplace(g_setup->Window());
    Paint(*dialog);
    const std::size_t open = ResidentBytes();
    state.counters["rss_open_MB"] = static_cast<double>(open) / (1 << 20);
    state.counters["rss_before_MB"] = static_cast<double>(before) / (1 << 20);
    state.counters["ratio"] = static_cast<double>(open) / static_cast<double>(before);
    dialog.reset();
    QCoreApplication::processEvents();
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int calls : kSizes) b->Arg(calls);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}
void SizesAndColumns(benchmark::internal::Benchmark* b) {
  for (int calls : kSizes) {
    for (int column = 0; column < kChargeColumnCount; ++column) b->Args({calls, column});
  }
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The memory first, before the other benchmarks' high-water mark.
BENCHMARK(BM_ResidentMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOverview)->Apply(Sizes);
BENCHMARK(BM_RefreshAfterACall)->Apply(Sizes);
BENCHMARK(BM_SortByColumn)->Apply(SizesAndColumns);

}  // namespace
}  // namespace lumo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto setup = std::make_unique<lumo::Setup>();
  lumo::g_setup = setup.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumo::g_setup = nullptr;
  return 0;
}
