// The charge overview on real widgets against the simulated telephone system:
// the list with its names, "Varios" rows and sorting, the totals, clearing,
// calls reported while it is open, the statistics tab, and the main window's
// command.
#include "app/ui/charge_overview_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "app/ui/charge_statistics_page.h"
#include "app/ui/main_menu.h"
#include "app/ui/simulator_menu.h"
#include "records/format_money.h"
#include "tests/app/ui/charge_overview_fixture.h"
#include "tests/support/wait_until.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;
using D = ChargeOverviewDialog;
using Texts = std::vector<std::string>;

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

class ChargeOverviewDialogTest : public test::ChargeOverviewFixture {
 protected:
  void ClickHead(int column) {
    QHeaderView* header = ListView()->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  void Click(int button) {
    QTest::mouseClick(dialog_->Control<QPushButton>(button), Qt::LeftButton);
  }
  void ShowTab(int tab) {
    dialog_->Tabs()->setCurrentIndex(tab);
    QCoreApplication::processEvents();
  }
  // Money in the locale's format, the lines of a totals column.
  static std::string Money(double amount) { return FormatMoney(amount); }
  static std::string Lines(const Texts& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
  }

  // Four calls whose index order (day first), time order and every column
  // order differ; two addresses, one found by its fax number; the telephone
  // system counted 5 units more than stored on extension 1 and 2 more on
  // extension 4.
  void StoreFourCalls() {
    OpenWindow();
    StoreAddress("Peña", "0301234");
    StoreAddress("Álvarez", "0891", "0305555");
    Store({Call(0, LocalTime(2024, 3, 5, 9, 7), 4, 3725, "0301234"),
           Call(2, LocalTime(2024, 2, 1, 18, 30), 1, 30, "0305555"),
           Call(1, LocalTime(2024, 1, 2, 8, 0), 10, 600, "0409999"),
           Call(3, LocalTime(2024, 3, 1, 12, 0), 2, 95, "0301234")});
    SetDeviceUnits({9, 10, 1, 4});
  }
};

TEST_F(ChargeOverviewDialogTest, TheListShowsTheCallsNamedWithTheVariosRowsAndTheTotals) {
  StoreFourCalls();
  OpenOverview();
  EXPECT_TRUE(Messages().empty());
  // In time order, the "Varios" rows last (extension 4 before extension 1).
  EXPECT_EQ(Column(0)[0], "02.01.2024 08:00");
  EXPECT_EQ(Column(0)[3], "05.03.2024 09:07");
  EXPECT_EQ(Column(1), (Texts{"2", "3", "4", "1", "4", "1"}));
  EXPECT_EQ(Column(2), (Texts{"0409999", "0305555", "0301234", "0301234", "Varios", "Varios"}));
  EXPECT_EQ(Column(3), (Texts{"", "Álvarez", "Peña", "Peña", "", ""}));
  EXPECT_EQ(Column(4), (Texts{"00:10:00", "00:00:30", "00:01:35", "01:02:05", "", ""}));
  EXPECT_EQ(Column(5), (Texts{"10", "1", "2", "4", "2", "5"}));
  EXPECT_EQ(ItemData(), (std::vector<long>{3, 2, 4, 1, -4, -1}));
  EXPECT_EQ(ToStd(ListModel()->headerData(0, Qt::Horizontal).toString()), "Fecha");
  // The totals: the telephone system's counters, their prices, the stored durations.
  EXPECT_EQ(Label(D::kUnitsColumn), "9\n10\n1\n4\n\n24");
  EXPECT_EQ(Label(D::kPriceColumn),
            Lines({Money(1.08), Money(1.2), Money(0.12), Money(0.48), "", Money(2.88)}));
  EXPECT_EQ(Label(D::kDurationColumn), "01:02:05\n00:10:00\n00:00:30\n00:01:35\n\n01:14:10");
  EXPECT_EQ(ToStd(dialog_->windowTitle()), "Resumen de tarifas");
}

TEST_F(ChargeOverviewDialogTest, AClickOnAColumnHeadSortsAscendingAndTheSelectionKeepsItsCall) {
  StoreFourCalls();
  OpenOverview();
  // The call to 0409999 (record 3) selected.
  ListView()->setCurrentIndex(ListModel()->index(0, 0));
  struct Case {
    int column;
    int shown;  // the column whose texts are checked
    Texts expected;
  };
  const Case cases[] = {
      {1, 1, {"1", "2", "3", "4", "4", "1"}},
      {2, 2, {"0301234", "0301234", "0305555", "0409999", "Varios", "Varios"}},
      // Names byte by byte: "Á" comes after "P"; no name first.
      {3, 3, {"", "Peña", "Peña", "Álvarez", "", ""}},
      {4, 4, {"00:00:30", "00:01:35", "00:10:00", "01:02:05", "", ""}},
      {5, 5, {"1", "2", "4", "10", "2", "5"}},
      {6, 5, {"1", "2", "4", "10", "2", "5"}},
      {0, 1, {"2", "3", "4", "1", "4", "1"}},
  };
  for (const Case& c : cases) {
    ClickHead(c.column);
    // A second click sorts ascending again.
    ClickHead(c.column);
    EXPECT_EQ(Column(c.shown), c.expected) << "column " << c.column;
    EXPECT_EQ(ListView()->header()->sortIndicatorSection(), c.column);
    EXPECT_EQ(ListView()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(ListView()->currentIndex().data(ChargeListModel::kItemDataRole).toLongLong(), 3)
        << "column " << c.column;
  }
}

TEST_F(ChargeOverviewDialogTest, WithoutStoredCallsTheVariosRowsStandAloneExtension4First) {
  OpenWindow();
  SetDeviceUnits({5, 0, 0, 2});
  OpenOverview();
  EXPECT_EQ(Column(2), (Texts{"Varios", "Varios"}));
  EXPECT_EQ(Column(1), (Texts{"4", "1"}));
  EXPECT_EQ(Column(5), (Texts{"2", "5"}));
}

TEST_F(ChargeOverviewDialogTest,
       CountersThatCannotBeReadAreToldAndShowNoVariosRowsAndNoStatistics) {
  OpenWindow();
  Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 4, 30, "0309")});
  SetDeviceUnits({9, 0, 0, 0});
  device_->SetFailure(0x0B, sim::SimFailure::kSilent);
  OpenOverview();
  // After the link's own message about the missing reply.
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), MessageId::kChargeCountersUnavailable);
  EXPECT_EQ(Column(2), (Texts{"0309"}));
  for (int column : {D::kUnitsColumn, D::kPriceColumn, D::kDurationColumn}) {
    EXPECT_EQ(Label(column), "\n\no disponible  ");
  }
  QTreeWidget* months = dialog_->StatisticsPage().List();
  EXPECT_FALSE(months->isEnabled());
  ASSERT_EQ(months->columnCount(), 1);
  EXPECT_EQ(ToStd(months->headerItem()->text(0)), "Registro de importes");
  ASSERT_EQ(months->topLevelItemCount(), 7);
  EXPECT_EQ(ToStd(months->topLevelItem(6)->text(0)), "No hay información disponible");
  EXPECT_EQ(ToStd(months->topLevelItem(0)->text(0)), "");
}

TEST_F(ChargeOverviewDialogTest,
       ClearingAsksFirstNoChangesNothingAndYesClearsTheTelephoneSystemToo) {
  OpenWindow();
  Store({Call(2, LocalTime(2024, 3, 1, 9, 0), 5, 60, "0301234")});
  SetDeviceUnits({0, 0, 5, 0});
  OpenOverview();
  ASSERT_EQ(Rows(), 1);

  // Under the question the list still shows its call.
  bool shownDuringQuestion = false;
  Answer([&] {
    const QRect place = ListView()->visualRect(ListModel()->index(0, 0));
    shownDuringQuestion = ListView()->indexAt(place.center()).row() == 0;
    return MessageResult::kNo;
  });
  Click(D::kClearButton);
  EXPECT_TRUE(shownDuringQuestion);
  EXPECT_EQ(Messages(), (MessageList{MessageId::kDeleteChargeList}));
  EXPECT_EQ(Charges().RecordCount(), 1);
  EXPECT_EQ(device_->Charges().Units(2), 5u);
  EXPECT_EQ(Column(2), (Texts{"0301234"}));
  EXPECT_EQ(Label(D::kUnitsColumn), "0\n0\n5\n0\n\n5");

  ClearMessages();
  Answer(MessageResult::kYes);
  Click(D::kClearButton);
  EXPECT_EQ(Messages(), (MessageList{MessageId::kDeleteChargeList}));
  EXPECT_EQ(Charges().RecordCount(), 0);
  EXPECT_EQ(device_->Charges().Units(2), 0u);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Label(D::kUnitsColumn), "0\n0\n0\n0\n\n0");
  EXPECT_EQ(Label(D::kDurationColumn), "00:00:00\n00:00:00\n00:00:00\n00:00:00\n\n00:00:00");
}

TEST_F(ChargeOverviewDialogTest, ACallEndedByTheTelephoneSystemAppearsWithoutUserAction) {
  OpenWindow();
  StoreAddress("Peña", "0301234");
  OpenOverview();
  ASSERT_EQ(Rows(), 0);
  ASSERT_TRUE(device_->EndCall(1, 3, 75, "0301234"));
  ASSERT_TRUE(test::ProcessUntil([&] { return Rows() == 1; }));
  EXPECT_EQ(Cell(0, 2), "0301234");
  EXPECT_EQ(Cell(0, 3), "Peña");
  EXPECT_EQ(Cell(0, 4), "00:01:15");
  EXPECT_EQ(Label(D::kUnitsColumn), "0\n3\n0\n0\n\n3");
  EXPECT_EQ(Label(D::kDurationColumn), "00:00:00\n00:01:15\n00:00:00\n00:00:00\n\n00:01:15");
  // The month's statistics count it too.
  EXPECT_EQ(ToStd(dialog_->StatisticsPage().List()->topLevelItem(0)->text(2)), "3");
  EXPECT_TRUE(Messages().empty());
}

// A call reported while the overview asks its question waits until the
// answer: the question's modal loop does not read the list under it.
TEST_F(ChargeOverviewDialogTest, ACallReportedDuringTheQuestionShowsOnceItIsAnswered) {
  OpenWindow();
  Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 1, 60, "0301")});
  SetDeviceUnits({1, 0, 0, 0});
  OpenOverview();
  int rowsDuringQuestion = -1;
  Answer([&] {
    EXPECT_TRUE(device_->EndCall(2, 4, 200, "0302"));
    // As the message dialog's loop would: the report is delivered meanwhile.
    EXPECT_TRUE(test::ProcessUntil([&] { return Charges().RecordCount() == 2; }));
    QTest::qWait(100);
    rowsDuringQuestion = Rows();
    return MessageResult::kNo;
  });
  Click(D::kClearButton);
  EXPECT_EQ(rowsDuringQuestion, 1);
  ASSERT_TRUE(test::ProcessUntil([&] { return Rows() == 2; }));
  EXPECT_EQ(Column(2), (Texts{"0301", "0302"}));
}

// The list is read anew while the indication thread goes on appending: every
// stored call shows exactly once when the reports are over.
TEST_F(ChargeOverviewDialogTest, CallsArrivingWhileTheListIsReadAreNeitherLostNorShownTwice) {
  OpenWindow();
  constexpr int kStored = 3000;
  constexpr int kArriving = 30;
  std::vector<ChargeRecord> calls;
  std::array<std::uint32_t, 4> units{};
  for (int i = 0; i < kStored; ++i) {
    calls.push_back(Call(i % 4, LocalTime(2024, 1 + i % 3, 1 + i % 28, i % 24, i % 60), 1 + i % 5,
                         60, "030" + std::to_string(i)));
    units[static_cast<std::size_t>(i % 4)] += 1 + i % 5;
  }
  Store(calls);
  SetDeviceUnits(units);
  std::atomic<bool> done = false;
  std::thread telephoneSystem([&] {
    for (int i = 0; i < kArriving; ++i) {
      device_->EndCall(i % 4, 2, 100, "0409" + std::to_string(i));
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    done = true;
  });
  OpenOverview();
  const bool settled = test::ProcessUntil(
      [&] {
        return done && Charges().RecordCount() == kStored + kArriving &&
               Rows() == kStored + kArriving;
      },
      60000);
  telephoneSystem.join();
  ASSERT_TRUE(settled) << Rows() << " rows, " << Charges().RecordCount() << " stored";
  // Reports still under way may refresh once more; the rows stay the same.
  QTest::qWait(300);
  const std::vector<long> ids = ItemData();
  const std::set<long> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(*distinct.rbegin(), kStored + kArriving);  // no "Varios" row: all counted units stored
}

TEST_F(ChargeOverviewDialogTest,
       TheStatisticsTabShowsThirteenMonthsAndPutsTheSelectionsSumsIntoTheTotals) {
  OpenWindow();
  // A year of months up to March 2024: month m of extension e holds 10 x m + e.
  sim::SimCharges history(sim::DeviceDate{2023, 3, 1, 0, 0});
  for (int back = 12; back >= 0; --back) {
    const int month = (3 - back + 24 - 1) % 12 + 1;
    const int year = back > 2 ? 2023 : 2024;
    for (int e = 0; e < 4; ++e) {
      history.AddCall(e, static_cast<std::uint32_t>(10 * month + e), {year, month, 10, 9, 0});
    }
  }
  device_->SetCharges(history);
  OpenOverview();
  ShowTab(D::kStatisticsTab);
  QTreeWidget* months = dialog_->StatisticsPage().List();
  ASSERT_EQ(months->topLevelItemCount(), 13);
  const Texts expectedMonths = {
      "Marzo 2024",   "Febrero 2024",    "Enero 2024",  "Diciembre 2023", "Noviembre 2023",
      "Octubre 2023", "Septiembre 2023", "Agosto 2023", "Julio 2023",     "Junio 2023",
      "Mayo 2023",    "Abril 2023",      "Marzo 2023"};
  for (int r = 0; r < 13; ++r) {
    EXPECT_EQ(ToStd(months->topLevelItem(r)->text(0)), expectedMonths[static_cast<std::size_t>(r)]);
  }
  EXPECT_EQ(ToStd(months->topLevelItem(1)->text(1)), "20");
  EXPECT_EQ(ToStd(months->topLevelItem(1)->text(4)), "23");
  EXPECT_EQ(ToStd(months->topLevelItem(1)->text(5)), "86");
  EXPECT_EQ(ToStd(months->headerItem()->text(2)), "Ext. 2");
  // The list's buttons and the duration column belong to the list tab.
  for (int button : {D::kClearButton, D::kExportButton, D::kPrintButton}) {
    EXPECT_FALSE(dialog_->Control(button)->isEnabled());
  }
  EXPECT_FALSE(dialog_->Control(D::kDurationColumn)->isVisible());
  EXPECT_FALSE(dialog_->Control(D::kDurationHead)->isVisible());
  EXPECT_EQ(Label(D::kUnitsColumn), "0\n0\n0\n0\n\n0");  // nothing selected

  // January and February 2024 selected (a click, then a Ctrl+click).
  auto clickRow = [&](int row, Qt::KeyboardModifiers keys) {
    const QRect place = months->visualItemRect(months->topLevelItem(row));
    QTest::mouseClick(months->viewport(), Qt::LeftButton, keys, place.center());
  };
  clickRow(1, {});
  clickRow(2, Qt::ControlModifier);
  EXPECT_EQ(Label(D::kUnitsColumn), "30\n32\n34\n36\n\n132");
  EXPECT_EQ(Label(D::kPriceColumn),
            Lines({Money(3.6), Money(3.84), Money(4.08), Money(4.32), "", Money(15.84)}));

  ShowTab(D::kListTab);
  for (int button : {D::kClearButton, D::kExportButton, D::kPrintButton}) {
    EXPECT_TRUE(dialog_->Control(button)->isEnabled());
  }
  EXPECT_TRUE(dialog_->Control(D::kDurationColumn)->isVisible());
  // The telephone system's counters: every month's units since its last clearing.
  EXPECT_EQ(Label(D::kUnitsColumn), "810\n823\n836\n849\n\n3318");
  // Back on the statistics tab the selection's sums return.
  ShowTab(D::kStatisticsTab);
  EXPECT_EQ(Label(D::kUnitsColumn), "30\n32\n34\n36\n\n132");
}

// Command 40001 from the menu and from the tool bar runs the overview
// modally; once it is closed a reported call reaches nothing that is gone.
TEST_F(ChargeOverviewDialogTest, TheMenuAndTheToolBarButtonOpenTheOverview) {
  OpenWindow();
  Store({Call(0, LocalTime(2024, 3, 1, 9, 0), 1, 60, "0301")});
  SetDeviceUnits({1, 0, 0, 0});
  int opened = 0;
  // Looks again until the overview runs (its opening reads the telephone
  // system first).
  std::function<void()> closeWhenShown = [&] {
    test::Soon(
        [&] {
          auto* overview = qobject_cast<ChargeOverviewDialog*>(QApplication::activeModalWidget());
          if (!overview || !overview->isVisible()) return closeWhenShown();
          ++opened;
          EXPECT_EQ(overview->ListPage().Model()->rowCount(), 1);
          overview->Control<QPushButton>(D::kCloseButton)->click();
        },
        20);
  };
  closeWhenShown();
  window_->Menu().Action(CommandId::kChargeOverview)->trigger();
  closeWhenShown();
  QWidget* toolButton = window_->findChild<QWidget*>("tool40001");
  ASSERT_NE(toolButton, nullptr);
  QTest::mouseClick(toolButton, Qt::LeftButton);
  EXPECT_EQ(opened, 2);

  ASSERT_TRUE(device_->EndCall(0, 1, 30, "0302"));
  ASSERT_TRUE(test::ProcessUntil([&] { return Charges().RecordCount() == 2; }));
  QTest::qWait(100);
}

// The demo: with the overview modal over the main window, the simulator's
// panel (a window of its own) ends a call, and the overview shows it.
TEST_F(ChargeOverviewDialogTest, TheDemosSimulatorPanelEndsACallWhileTheOverviewIsOpen) {
  OpenWindow();
  auto* simulator = new SimulatorMenu(*window_, *device_);
  simulator->ShowPanel();
  ASSERT_NE(simulator->Panel(), nullptr);
  // The questions' proposals: the active extension 1, 3 units, 95 seconds.
  QTimer acceptor;
  QObject::connect(&acceptor, &QTimer::timeout, [] {
    if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      input->accept();
    }
  });
  acceptor.start(10);
  int rowsSeen = -1;
  std::function<void()> endCallWhenShown = [&] {
    test::Soon(
        [&] {
          auto* overview = qobject_cast<ChargeOverviewDialog*>(QApplication::activeModalWidget());
          if (!overview || !overview->isVisible()) return endCallWhenShown();
          auto* endCall = simulator->Panel()->findChild<QPushButton*>(
              QString::number(ToInt(CommandId::kSimulatorEndCall)));
          ASSERT_NE(endCall, nullptr);
          QTest::mouseClick(endCall, Qt::LeftButton);
          EXPECT_TRUE(
              test::ProcessUntil([&] { return overview->ListPage().Model()->rowCount() == 1; }));
          rowsSeen = overview->ListPage().Model()->rowCount();
          overview->Control<QPushButton>(D::kCloseButton)->click();
        },
        20);
  };
  endCallWhenShown();
  window_->OnCommand(CommandId::kChargeOverview);
  EXPECT_EQ(rowsSeen, 1);
  EXPECT_EQ(Charges().RecordCount(), 1);
}

}  // namespace
}  // namespace lumo
