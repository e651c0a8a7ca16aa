#include "app/ui/charge_overview_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "app/main_objects.h"
#include "app/ui/charge_export_dialog.h"
#include "app/ui/charge_list_page.h"
#include "app/ui/charge_printer.h"
#include "app/ui/charge_statistics_page.h"
#include "app/ui/dialog_units.h"
#include "app/ui/icon_library.h"
#include "app/ui/main_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/wait_cursor.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

using S = StringId;
using D = ChargeOverviewDialog;

constexpr int kTabIconSize = 18;
constexpr int kListTabIcon = 28;
constexpr int kStatisticsTabIcon = 33;
constexpr int kTotalsLines = 6;  // four extensions, an empty line, the total
constexpr int kTabWidth = 392;   // dialog units: room for the list's columns and a name
constexpr int kTabHeight = 168;
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 14;

// The totals area's columns: id of the head, of the column, their text, left
// end and width in dialog units.
struct TotalsColumn {
  int head;
  int column;
  StringId text;
  int x;
  int width;
};
constexpr TotalsColumn kTotalsColumns[] = {
    {D::kUnitsHead, D::kUnitsColumn, S::kChargeTotalsUnitsHead, 60, 44},
    {D::kPriceHead, D::kPriceColumn, S::kChargeTotalsPriceHead, 108, 56},
    {D::kDurationHead, D::kDurationColumn, S::kChargeTotalsDurationHead, 168, 48},
};
constexpr int kTotalsWidth = 222;

// The buttons acting on the list; the statistics tab disables them.
constexpr int kListButtons[] = {D::kClearButton, D::kExportButton, D::kPrintButton};

}  // namespace

ChargeOverviewDialog::ChargeOverviewDialog(CMainDlg& window)
    : QDialog(&window),
      window_(window),
      objects_(window.Objects()),
      overview_(objects_.Charges(), &objects_.Addresses(), objects_.Link(), ProgramUi()) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kChargeOverviewCaption));
  CreateControls();
  // The indication thread's report of an added call reaches the overview
  // through the main window, which holds it while a command waits for the
  // telephone system; the charge table's lock is not held by then.
  window_.SetMessageHandler(
      WindowMessage::kChargeRecordAdded,
      [this](int, const std::optional<std::string>&) { OnChargeRecordAdded(); });
  RunCommand([this] {
    const WaitCursor wait;
    listPage_->ChangeRows([this] {
      overview_.Open();
      return true;
    });
    FillStatistics();
    ShowDeviceTotals();
  });
}

ChargeOverviewDialog::~ChargeOverviewDialog() {
  window_.SetMessageHandler(WindowMessage::kChargeRecordAdded, {});
}

int ChargeOverviewDialog::Run(CMainDlg& window) {
  ChargeOverviewDialog dialog(window);
  return dialog.DoModal();
}

int ChargeOverviewDialog::DoModal() {
  // Modal to the main window only: the help window stays usable.
  setWindowModality(Qt::WindowModal);
  return exec();
}

void ChargeOverviewDialog::CreateControls() {
  const DialogUnits du(font());
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QString::number(kTabControl));
  tabs_->setIconSize(QSize(kTabIconSize, kTabIconSize));
  tabs_->setMinimumSize(du.Size(kTabWidth, kTabHeight));
  listPage_ = new ChargeListPage(overview_.List(), font(), tabs_);
  statisticsPage_ = new ChargeStatisticsPage(font(), tabs_);
  tabs_->addTab(listPage_, IconLibrary::Icon(kListTabIcon), Text(S::kChargeListTab));
  tabs_->addTab(statisticsPage_, IconLibrary::Icon(kStatisticsTabIcon),
                Text(S::kChargeStatisticsTab));
  tabs_->setCurrentIndex(kListTab);
  connect(tabs_, &QTabWidget::currentChanged, this, &ChargeOverviewDialog::OnTabChanged);
  statisticsPage_->SetSelectionHandler([this](const ChargeStatisticsPage::SelectionSums& sums) {
    if (tabs_->currentIndex() == kStatisticsTab) ShowTotals(overview_.UnitTotals(sums));
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CreateTotals(), 0, Qt::AlignLeft | Qt::AlignTop);
  bottom->addStretch(1);
  bottom->addWidget(CreateButtons(), 0, Qt::AlignRight | Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(du.X(4), du.Y(4), du.X(4), du.Y(4));
  layout->setSpacing(du.Y(4));
  layout->addWidget(tabs_, 1);
  layout->addLayout(bottom);
  // The dialog may grow: the list and the chart take the room.
  setMinimumSize(sizeHint());
  resize(sizeHint());
}

QWidget* ChargeOverviewDialog::CreateTotals() {
  const DialogUnits du(font());
  const QFontMetrics metrics(font());
  auto* group = new QGroupBox(Text(S::kChargeTotalsGroup), this);
  group->setObjectName(QString::number(kTotalsGroup));
  const int headTop = du.Y(10);
  const int line = metrics.lineSpacing();
  const int columnTop = headTop + line + du.Y(2);
  const int columnHeight = kTotalsLines * line + 6;
  for (const TotalsColumn& c : kTotalsColumns) {
    auto* head = new QLabel(Text(c.text), group);
    head->setObjectName(QString::number(c.head));
    head->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    head->setGeometry(du.X(c.x), headTop, du.X(c.width), line);
    auto* column = new QLabel(group);
    column->setObjectName(QString::number(c.column));
    column->setTextFormat(Qt::PlainText);
    column->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    column->setMargin(2);
    column->setGeometry(du.X(c.x), columnTop, du.X(c.width), columnHeight);
  }
  // The extension names stand level with the lines of the sunken columns.
  auto* names = new QLabel(Text(S::kChargeTotalsLabels), group);
  names->setObjectName(QString::number(kTotalsLabels));
  names->setTextFormat(Qt::PlainText);
  names->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  names->setMargin(2 + Control<QLabel>(kUnitsColumn)->frameWidth());
  names->setGeometry(du.X(6), columnTop, du.X(52), columnHeight);
  group->setFixedSize(du.X(kTotalsWidth), columnTop + columnHeight + du.Y(5));
  return group;
}

QWidget* ChargeOverviewDialog::CreateButtons() {
  const DialogUnits du(font());
  auto* buttons = new QWidget(this);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(du.Y(3));
  const std::pair<int, StringId> kButtons[] = {{kClearButton, S::kChargeClearButton},
                                               {kExportButton, S::kChargeExportButton},
                                               {kPrintButton, S::kChargePrintButton},
                                               {kCloseButton, S::kCaptionClose}};
  for (const auto& [id, text] : kButtons) {
    auto* button = new QPushButton(Text(text), buttons);
    button->setObjectName(QString::number(id));
    button->setFixedSize(du.Size(kButtonWidth, kButtonHeight));
    button->setAutoDefault(false);
    if (id == kCloseButton) column->addSpacing(du.Y(6));
    column->addWidget(button);
  }
  auto* close = Control<QPushButton>(kCloseButton);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(Control<QPushButton>(kClearButton), &QPushButton::clicked, this, &D::OnClear);
  connect(Control<QPushButton>(kExportButton), &QPushButton::clicked, this, &D::OnExport);
  connect(Control<QPushButton>(kPrintButton), &QPushButton::clicked, this, &D::OnPrint);
  return buttons;
}

void ChargeOverviewDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  listPage_->ShowLastRow();
}

void ChargeOverviewDialog::OnTabChanged(int index) {
  const bool list = index == kListTab;
  for (int id : kListButtons) Control(id)->setEnabled(list);
  Control(kDurationColumn)->setVisible(list);
  Control(kDurationHead)->setVisible(list);
  if (list) {
    ShowDeviceTotals();
  } else {
    statisticsPage_->OnShow();
  }
}

void ChargeOverviewDialog::ShowTotals(const ChargeTotalsText& totals) {
  Control<QLabel>(kUnitsColumn)->setText(FromStd(totals.units));
  Control<QLabel>(kPriceColumn)->setText(FromStd(totals.price));
  Control<QLabel>(kDurationColumn)->setText(FromStd(totals.duration));
}

void ChargeOverviewDialog::ShowDeviceTotals() {
  ShowTotals(overview_.Totals());
}

void ChargeOverviewDialog::FillStatistics() {
  statisticsPage_->Fill(overview_.Statistics(), objects_.Charges().UnitPrice(),
                        MonetaryFormat::Current().currencySymbol);
}

void ChargeOverviewDialog::RunCommand(const std::function<void()>& command) {
  ++busy_;
  command();
  --busy_;
  if (busy_ > 0) return;
  // The progress window and the messages belong to the main window: when
  // they close, the desktop activates it. The keyboard comes back here.
  if (isVisible()) {
    raise();
    activateWindow();
  }
  if (refreshDue_) Refresh();
}

void ChargeOverviewDialog::OnChargeRecordAdded() {
  refreshDue_ = true;
  // Inside a command (a question, the export dialog, the print dialog) the
  // list and the counters it works with stay as they are until it is over.
  // Reports that come together are read with one refresh.
  if (busy_ > 0 || refreshQueued_) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    if (busy_ == 0 && refreshDue_) Refresh();
  });
}

void ChargeOverviewDialog::Refresh() {
  refreshDue_ = false;
  RunCommand([this] {
    const WaitCursor wait;
    // The whole list is read anew: a call appended while it is read is in it
    // or comes with a report of its own after it, and no call shows twice.
    if (!listPage_->ChangeRows([this] { return overview_.Refresh(); })) return;
    FillStatistics();
    if (tabs_->currentIndex() == kListTab) {
      ShowDeviceTotals();
    } else {
      statisticsPage_->OnShow();
    }
  });
}

void ChargeOverviewDialog::OnClear() {
  RunCommand([this] {
    setCursor(Qt::WaitCursor);  // over the overview only: the question has the arrow
    const bool cleared = listPage_->ChangeRows([this] { return overview_.Clear(); });
    unsetCursor();
    if (!cleared) return;
    FillStatistics();
    ShowDeviceTotals();
  });
}

void ChargeOverviewDialog::OnExport() {
  RunCommand([this] {
    if (!overview_.HasCallsToReport()) return;
    CSettings& settings = objects_.Settings();
    ChargeExportDialog dialog(
        FromStd(settings.ChargeExportFile),
        [this](const QString& name) { return FromStd(objects_.LocalPath(ToStd(name))); }, this);
    if (dialog.exec() != QDialog::Accepted) return;
    settings.ChargeExportFile = ToStd(dialog.FileName());
    const WaitCursor wait;
    overview_.Export(objects_.LocalPath(settings.ChargeExportFile), dialog.Format());
  });
}

bool ChargeOverviewDialog::AskForPrinter(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

void ChargeOverviewDialog::OnPrint() {
  RunCommand([this] {
    if (!overview_.HasCallsToReport()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Text(S::kChargePrintTitle));
    if (!choosePrinter_ || !choosePrinter_(printer, this)) return;
    const ChargeReport report = overview_.BeginPrint();
    const bool printed = ChargePrinter::Print(printer, report, std::time(nullptr));
    overview_.EndPrint(printed);
  });
}

}  // namespace lumo
