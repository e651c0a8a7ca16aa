#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "records/charge_overview.h"

class QLabel;
class QPrinter;
class QTabWidget;

namespace lumo {

class ChargeListPage;
class ChargeStatisticsPage;
class CMainDlg;
class MainObjects;

// The charge overview (template 411), modal over the main window: the
// telephone system's unit counters with the totals per extension, a tab with
// the list of every stored call (ChargeListPage) and one with the monthly
// statistics and their chart (ChargeStatisticsPage), and the buttons that
// clear the charges, export the list and print it. Opening reads the
// counters and the list; a call the telephone system reports while the
// overview exists (the main window's kChargeRecordAdded) reads both again.
class ChargeOverviewDialog : public QDialog {
  Q_OBJECT

 public:
  enum Tab { kListTab, kStatisticsTab };
  static constexpr int kTemplateId = 411;
  static constexpr int kTabControl = 1184;
  static constexpr int kTotalsGroup = 1641;
  static constexpr int kTotalsLabels = 1640;
  static constexpr int kUnitsColumn = 1642;
  static constexpr int kPriceColumn = 1643;
  static constexpr int kDurationColumn = 1644;
  static constexpr int kUnitsHead = 1650;
  static constexpr int kPriceHead = 1651;
  static constexpr int kDurationHead = 1652;
  static constexpr int kClearButton = 1645;
  static constexpr int kExportButton = 1646;
  static constexpr int kPrintButton = 1647;
  static constexpr int kCloseButton = 1;

  // Gives the printer the printout goes to; false: cancelled. The program
  // asks with the system's print dialog.
  using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;

  // Reads the counters and the list (with their progress and messages) and
  // takes the main window's reports of added calls while it exists.
  explicit ChargeOverviewDialog(CMainDlg& window);
  ~ChargeOverviewDialog() override;

  // Command 40001: the overview over the main window.
  static int Run(CMainDlg& window);
  int DoModal();

  // A call was added to the charge table: counters, totals and list anew.
  // Inside one of the overview's own commands it waits until that is over.
  void OnChargeRecordAdded();

  void SetPrinterChoice(PrinterChoice choice) { choosePrinter_ = std::move(choice); }

  template <typename T = QWidget>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id));
  }
  QTabWidget* Tabs() const { return tabs_; }
  ChargeListPage& ListPage() const { return *listPage_; }
  ChargeStatisticsPage& StatisticsPage() const { return *statisticsPage_; }
  const ChargeOverview& Overview() const { return overview_; }

  // The system's print dialog without page range or selection. Its PDF file
  // stays offered: on a desktop without a printer it is the only way out.
  static bool AskForPrinter(QPrinter& printer, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateTotals();
  QWidget* CreateButtons();
  void OnTabChanged(int index);
  void ShowTotals(const ChargeTotalsText& totals);
  void ShowDeviceTotals();
  void FillStatistics();
  // Runs one of the overview's commands; a reported call waits for its end.
  void RunCommand(const std::function<void()>& command);
  void Refresh();
  void OnClear();
  void OnExport();
  void OnPrint();

  CMainDlg& window_;
  MainObjects& objects_;
  ChargeOverview overview_;
  QTabWidget* tabs_ = nullptr;
  ChargeListPage* listPage_ = nullptr;
  ChargeStatisticsPage* statisticsPage_ = nullptr;
  PrinterChoice choosePrinter_ = AskForPrinter;
  int busy_ = 0;
  bool refreshDue_ = false;
  bool refreshQueued_ = false;
  bool shown_ = false;
};

}  // namespace lumo
