// The charge overview against the simulated telephone system: its counters,
// clearing with its question, a reported call seen on refresh, and the
// messages of the export and the printout.
#include "records/charge_overview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/device_link/sim_link_fixture.h"
#include "tests/records/charge_test_data.h"
#include "tests/support/id_printers.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

// The simulated device gets a fixed date so that the newest statistics row is "Marzo 2024" on
// whatever day the test runs.
sim::SimOptions InMarch2024() {
  sim::SimOptions options;
  options.fixedDate = sim::DeviceDate{2024, 3, 15, 10, 0};
  return options;
}

class ChargeOverviewTest : public test::SimLinkFixture {
 protected:
  ChargeOverviewTest() : SimLinkFixture(InMarch2024()) {}
  // The link closes before the sink is removed and before the members are destroyed, because the
  // sink may point to files_.charges, which goes away after this body has run.
  ~ChargeOverviewTest() override {
    link_.Close();
    link_.SetChargeRecordSink(nullptr);
  }

  // Looks through all messages since the last ui_.Clear(), whatever their order, so a test clears
  // first when only later messages count.
  bool Asked(MessageId id) {
    auto ids = ui_.MessageIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < overview_.List().Size(); ++i) {
      numbers.push_back(overview_.List().Text(i, ChargeColumn::kNumber));
    }
    return numbers;
  }

  // Must stay above overview_, which is built from these files. Members are created in order of
  // declaration and destroyed in reverse, so the files outlive the overview.
  test::ChargeFiles files_;
  ChargeOverview overview_{files_.charges, &files_.addresses, link_, ui_.Services()};
};

TEST_F(ChargeOverviewTest, OpeningReadsTheCountersAndTheStatistics) {
  OpenLink();
  // A call the program did not store: the device counted its 7 units.
  ASSERT_TRUE(device_.EndCall(0, 7, 60, "0301234"));
  // Open reads the counters once, so the test waits until the device has counted the call;
  // otherwise the "Varios" row could be missing.
  ASSERT_TRUE(WaitUntil([&] { return device_.Charges().Units(0) == 7; }));
  files_.Store({Call(1, LocalTime(2024, 3, 1, 9, 0), 0, 30, "0309")});
  overview_.Open();
  EXPECT_TRUE(ui_.MessageIds().empty());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0309", "Varios"}));
  EXPECT_EQ(overview_.Totals().units, "7\n0\n0\n0\n\n7");
  // Units come from the device's counters but durations from the stored calls. Extension 0 thus
  // shows 7 units and no time, extension 1 shows 30 seconds and no units.
  EXPECT_EQ(overview_.Totals().duration, "00:00:00\n00:00:30\n00:00:00\n00:00:00\n\n00:00:30");
  ASSERT_TRUE(overview_.Statistics().HasData());
  EXPECT_EQ(overview_.Statistics().Rows()[0].label, "Marzo 2024");
  EXPECT_EQ(overview_.Statistics().Rows()[0].total, 7u);
  // The list filled with its progress, then sorted, then the window closed.
  const auto progress = ui_.ProgressCalls();
  // Guards the indexing from the end below, where size() - 2 would wrap around on a shorter list.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front().id, ProgressTextId::kLoadingCharges);
  EXPECT_EQ(progress[progress.size() - 2].id, ProgressTextId::kSortingCharges);
  EXPECT_EQ(progress.back().id, kProgressClose);
}

TEST_F(ChargeOverviewTest, CountersThatCannotBeReadAreToldOnceAndARefreshChangesNothing) {
  OpenLink();
  files_.Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 4, 30, "0309")});
  // Set before Open, so the overview has no counters from the start.
  device_.SetFailure(0x0B, sim::SimFailure::kSilent);
  overview_.Open();
  EXPECT_TRUE(Asked(MessageId::kChargeCountersUnavailable));
  EXPECT_FALSE(overview_.Statistics().HasData());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0309"}));  // no counters: no "Varios"
  EXPECT_EQ(overview_.Totals().units, "\n\no disponible  ");

  files_.Store({Call(0, LocalTime(2024, 3, 2, 9, 0), 4, 30, "0310")});
  ui_.Clear();
  // The record for "0310" is already stored, yet a refresh that gets no counters returns false,
  // keeps the old rows and does not repeat the message.
  EXPECT_FALSE(overview_.Refresh());
  EXPECT_FALSE(Asked(MessageId::kChargeCountersUnavailable));
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0309"}));
}

TEST_F(ChargeOverviewTest, ClearingAsksFirstAndNoChangesNothing) {
  OpenLink();
  ASSERT_TRUE(device_.EndCall(2, 5, 60, "0301234"));
  ASSERT_TRUE(WaitUntil([&] { return device_.Charges().Units(2) == 5; }));
  files_.Store({Call(2, LocalTime(2024, 3, 1, 9, 0), 5, 60, "0301234")});
  overview_.Open();
  // Drops what Open caused, so the frames and messages checked below come from Clear alone.
  ClearFrames();
  ui_.Clear();

  // The answer is queued beforehand because Clear asks its question and acts on the reply within
  // the one call.
  ui_.QueueAnswers({MessageResult::kNo});
  EXPECT_FALSE(overview_.Clear());
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].id, MessageId::kDeleteChargeList);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kQuestion);
  EXPECT_EQ(ui_.Messages()[0].buttons, ButtonSet::kYesNo);
  // After "No" the stored record, the device's counter and the displayed list must all be as
  // before, and no 0x8B frame may have been sent.
  EXPECT_EQ(files_.charges.RecordCount(), 1);
  EXPECT_TRUE(FramesFromPc(0x8B).empty());
  EXPECT_EQ(device_.Charges().Units(2), 5u);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0301234"}));

  ui_.QueueAnswers({MessageResult::kYes});
  EXPECT_TRUE(overview_.Clear());
  EXPECT_EQ(files_.charges.RecordCount(), 0);
  // "Yes" sends exactly one frame, with the single data byte 1, and the device's count is back at
  // 0 when Clear returns.
  ASSERT_EQ(FramesFromPc(0x8B).size(), 1u);
  EXPECT_EQ(FramesFromPc(0x8B)[0].data, std::vector<std::uint8_t>{1});
  EXPECT_EQ(device_.Charges().Units(2), 0u);
  EXPECT_TRUE(overview_.List().Empty());
  EXPECT_EQ(overview_.Totals().units, "0\n0\n0\n0\n\n0");
  // Comparing with the price text for four zero counts avoids repeating the price format here.
  EXPECT_EQ(overview_.Totals().price, overview_.UnitTotals({0, 0, 0, 0}).price);  // all amounts 0
}

TEST_F(ChargeOverviewTest, ClearingEmptiesTheListEvenWhenTheDeviceDoesNotAnswer) {
  OpenLink();
  files_.Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 4, 30, "0309")});
  overview_.Open();
  // The failures begin after Open, so the overview starts with working counters. Clear still
  // returns true, and the totals show zeros instead of the notice that counters are unavailable.
  device_.SetFailure(0x0B, sim::SimFailure::kSilent);
  device_.SetFailure(0x8B, sim::SimFailure::kSilent);
  ui_.SetDefaultAnswer(MessageResult::kYes);
  EXPECT_TRUE(overview_.Clear());
  EXPECT_TRUE(overview_.List().Empty());
  EXPECT_EQ(overview_.Totals().units, "0\n0\n0\n0\n\n0");
}

TEST_F(ChargeOverviewTest, ACallReportedWhileTheOverviewIsOpenAppearsOnRefresh) {
  // With the sink set before the link opens, the reported call is stored in the same file the
  // overview reads. The fixture's destructor removes the sink again.
  link_.SetChargeRecordSink(&files_.charges);
  OpenLink();
  files_.Store(std::vector<test::Address>{{"Peña", "0301234", ""}});
  overview_.Open();
  EXPECT_TRUE(overview_.List().Empty());
  ASSERT_TRUE(device_.EndCall(1, 3, 75, "0301234"));
  // Waits for the record to reach the file, since a refresh made earlier would not find it. The
  // device counted 3 units and the record holds 3, so no difference remains.
  ASSERT_TRUE(WaitUntil([&] { return files_.charges.RecordCount() == 1; }));
  EXPECT_TRUE(overview_.Refresh());
  // Stored and counted alike: the call without a "Varios" row.
  ASSERT_EQ(overview_.List().Size(), 1u);
  EXPECT_EQ(overview_.List().Text(0, ChargeColumn::kName), "Peña");
  EXPECT_EQ(overview_.List().Text(0, ChargeColumn::kDuration), "00:01:15");
  EXPECT_EQ(overview_.Totals().units, "0\n3\n0\n0\n\n3");
}

TEST_F(ChargeOverviewTest, ExportAndPrintoutTellWhatWentWrong) {
  OpenLink();
  // The check itself tells the user about an empty list, so a caller needs no message of its own.
  EXPECT_FALSE(overview_.HasCallsToReport());
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].id, MessageId::kChargeListEmpty);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kInformation);

  files_.Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 4, 30, "0309")});
  ui_.Clear();
  // The overview is never opened in this test; the check, the export and the printout still find
  // the stored call.
  EXPECT_TRUE(overview_.HasCallsToReport());
  EXPECT_EQ(overview_.Export(files_.dir / "no/folder.txt", {}), ChargeExportResult::kCannotCreate);
  // On Linux this device can be opened but refuses written data as if the disk were full. That
  // separates a failed write from the missing folder above, where the file cannot even be created.
  EXPECT_EQ(overview_.Export("/dev/full", {}), ChargeExportResult::kWriteFailed);
  EXPECT_EQ(overview_.Export(files_.dir / "Importes.txt", {}), ChargeExportResult::kWritten);
  // One message for each failure, in order; the successful export adds none.
  EXPECT_EQ(ui_.MessageIds(),
            (MessageList{MessageId::kExportFileNotCreated, MessageId::kChargeExportFailed}));
  EXPECT_EQ(test::ReadFile(files_.dir / "Importes.txt").rfind("Comienzo\tExt.", 0), 0u);
  EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);

  ui_.Clear();
  // BeginPrint returns the report and leaves the progress window open at 50 percent. EndPrint has
  // to follow: it closes the window and, when given false, reports the failed printout.
  const ChargeReport report = overview_.BeginPrint();
  EXPECT_EQ(report.calls.size(), 1u);
  ASSERT_FALSE(ui_.ProgressCalls().empty());
  EXPECT_EQ(ui_.ProgressCalls().back().id, ProgressTextId::kPrintingCharges);
  EXPECT_EQ(ui_.ProgressCalls().back().percent, 50);
  overview_.EndPrint(false);
  EXPECT_EQ(ui_.ProgressCalls().back().id, kProgressClose);
  EXPECT_EQ(ui_.MessageIds(), (MessageList{MessageId::kChargeListNotPrinted}));
}

}  // namespace
}  // namespace lumo
