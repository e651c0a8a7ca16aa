#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "records/charge_table.h"
#include "tests/database/table_files.h"
#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

// Calls arrive on the indication thread while the user interface thread
// lists, sums and sorts the table.
TEST(ChargeTableThreads, ReportedCallsAndReadersShareTheTableSafely) {
  test::TempFolder dir;
  test::RecordingUi ui;
  ChargeTable table(ui.Services());
  ASSERT_TRUE(table.Open(dir / "charges.dbf"));
  constexpr int kCalls = 400;
  std::atomic<bool> done{false};
  std::thread indication([&] {
    for (int i = 0; i < kCalls; ++i) {
      ReportedCharge charge;
      charge.extension = i % 4;
      charge.number = "0301234" + std::to_string(i);
      charge.units = 2;
      charge.duration = 10;
      charge.time = 946684800 + 60 * (i % 17);
      table.OnChargeRecord(charge);
    }
    done = true;
  });
  long passes = 0;
  while (!done || passes < 3) {
    // Each record once: appends neither repeat nor skip rows of the walk.
    ChargeRecord r;
    const long before = table.RecordCount();
    std::set<long> rows;
    for (long n = table.First(r); n != 0; n = table.Next(r)) {
      ASSERT_EQ(r.units, 2u);
      ASSERT_TRUE(rows.insert(n).second) << "record " << n << " twice";
    }
    EXPECT_GE(static_cast<long>(rows.size()), before);
    EXPECT_LE(static_cast<long>(rows.size()), table.RecordCount());
    EXPECT_EQ(table.SumUnits(-1) % 2, 0u);
    const std::vector<long> order = table.ChronologicalOrder();
    EXPECT_LE(static_cast<long>(order.size()), table.RecordCount());
    ++passes;
  }
  indication.join();
  EXPECT_EQ(table.RecordCount(), kCalls);
  EXPECT_EQ(table.SumUnits(-1), 2u * kCalls);
  EXPECT_EQ(table.CountCalls(3), kCalls / 4);
  EXPECT_EQ(table.ChronologicalOrder().size(), static_cast<std::size_t>(kCalls));
  EXPECT_TRUE(table.Close());
}

// ChronologicalOrder shows its progress with the table's lock released: what
// runs while the progress window paints (a handler reading the table, the
// indication thread's appends) is not held up by the thread that waits for
// the window.
TEST(ChargeTableThreads, TheSortProgressShowsWithTheLockFree) {
  // Reads the table on another thread during each progress call; a read kept
  // waiting stays pending until the order is done.
  struct Probe : ProgressDisplay {
    void ShowProgress(ProgressTextId, int) override {
      ++calls;
      if (blocked > 0) return;
      pending.push_back(std::async(std::launch::async, [this] { return table->RecordCount(); }));
      if (pending.back().wait_for(std::chrono::seconds(2)) != std::future_status::ready) ++blocked;
    }
    ChargeTable* table = nullptr;
    int calls = 0;
    int blocked = 0;
    std::vector<std::future<long>> pending;
  } probe;
  test::TempFolder dir;
  ChargeTable table(UiServices{nullptr, &probe, nullptr, nullptr});
  probe.table = &table;
  ASSERT_TRUE(table.Open(dir / "charges.dbf"));
  for (int i = 0; i < 3; ++i) {
    ChargeRecord record;
    record.startTime = 946684800 + 60 * (3 - i);
    ASSERT_TRUE(table.Append(record));
  }
  EXPECT_EQ(table.ChronologicalOrder(), (std::vector<long>{3, 2, 1}));
  EXPECT_GT(probe.calls, 2);
  EXPECT_EQ(probe.blocked, 0) << "a progress call came with the table's lock held";
  for (auto& read : probe.pending) EXPECT_EQ(read.get(), 3);
}

}  // namespace
}  // namespace lumo
