/*
 * Shows one set of statistics twice, as rows of a list and as a chart, and reports the sums of the
 * selected rows. Fill keeps a pointer to the statistics, rebuilds the list and passes the same
 * object to the chart. A selection change runs through OnSelectionChanged and SelectedSums to the
 * handler. Fill itself works with the list's signals blocked, so the handler first hears of new
 * figures at the next selection change or OnShow.
 */
#include "app/ui/charge_statistics_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/ui/charge_chart_widget.h"
#include "app/ui/dialog_units.h"
#include "app/ui/qt_text.h"
#include "records/charge_statistics.h"
#include "records/charge_texts.h"

namespace lumo {

namespace {

constexpr int kCountColumns = 5;  // "Ext. 1".."Ext. 4" and "Total"
constexpr int kCountWidth = 48;   // pixels each, at the template font
constexpr int kMonthWidth = 110;  // the month column's share of the list, at the template font
constexpr int kListFrame = 24;    // the list's frame and a vertical scroll bar

}  // namespace

ChargeStatisticsPage::ChargeStatisticsPage(const QFont& font, QWidget* parent)
    : QWidget(parent), list_(new QTreeWidget(this)), chart_(new ChargeChartWidget(this)) {
  setObjectName(QStringLiteral("413"));
  setFont(font);
  chart_->setFont(ChargeChartWidget::ChartFont());
  list_->setObjectName(QString::number(kListId));
  chart_->setObjectName(QString::number(kChartId));
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // SelectedSums passes list positions as row numbers of the statistics, so the list has to stay
  // in their order.
  list_->setSortingEnabled(false);
  list_->header()->setSectionsClickable(false);
  list_->header()->setSectionsMovable(false);
  list_->header()->setStretchLastSection(false);
  const DialogUnits du(font);
  // 110 + 5 * 48 + 24 = 374 pixels at the template font, scaled to the font in use.
  list_->setFixedWidth(du.ScalePixels(kMonthWidth + kCountColumns * kCountWidth + kListFrame));
  connect(list_, &QTreeWidget::itemSelectionChanged, this,
          &ChargeStatisticsPage::OnSelectionChanged);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  layout->addWidget(chart_, 1);
  SetColumns(false);
}

// The constructor calls this with false before there are statistics; Fill calls it again each
// time, as the column count depends on whether there is data.
void ChargeStatisticsPage::SetColumns(bool withData) {
  QHeaderView* header = list_->header();
  if (!withData) {
    list_->setColumnCount(1);
    list_->setHeaderLabels({Text(StringId::kStatisticsNoDataHead)});
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    return;
  }
  QStringList heads{Text(StringId::kStatisticsMonthHead)};
  for (int e = 1; e <= 4; ++e) {
    heads << FromStd(WithNumber(LoadString(StringId::kStatisticsExtensionHead), e));
  }
  heads << Text(StringId::kStatisticsTotalHead);
  list_->setColumnCount(static_cast<int>(heads.size()));
  list_->setHeaderLabels(heads);
  const DialogUnits du(font());
  // The month takes the client width the five count columns leave.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c <= kCountColumns; ++c) {
    header->setSectionResizeMode(c, QHeaderView::Fixed);
    header->resizeSection(c, du.ScalePixels(kCountWidth));
    list_->headerItem()->setTextAlignment(c, Qt::AlignHCenter | Qt::AlignVCenter);
  }
}

void ChargeStatisticsPage::Fill(const ChargeStatistics& statistics, float unitPrice,
                                const std::string& currencySymbol) {
  // The previous statistics are still read here, so they have to be alive until this call has
  // replaced the pointer.
  const bool sameMonths = statistics_ && statistics_->HasData() && statistics.HasData() &&
                          statistics_->CurrentMonth() == statistics.CurrentMonth() &&
                          statistics_->CurrentYear() == statistics.CurrentYear();
  // Positions are enough to restore the selection, because they are used only when both sets end
  // in the same month and year.
  std::vector<int> selected;
  if (sameMonths) {
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
      if (list_->topLevelItem(r)->isSelected()) selected.push_back(r);
    }
  }
  statistics_ = &statistics;
  {
    // Clearing the list and selecting rows again would each emit itemSelectionChanged, and the
    // handler would get sums of a half-built list.
    const QSignalBlocker blocker(list_);
    list_->clear();
    SetColumns(statistics.HasData());
    for (const ChargeStatistics::Row& row : statistics.Rows()) {
      auto* item = new QTreeWidgetItem(list_);
      item->setText(0, FromStd(row.label));
      // Without data there is only the label column, so counts and alignment are left out.
      if (!statistics.HasData()) continue;
      for (int e = 0; e < 4; ++e) {
        // Column 0 is the month, so the count at index 0 goes to column 1 and the one at index 3
        // to column 4; the total follows in column 5.
        item->setText(1 + e, QString::number(row.counts[static_cast<std::size_t>(e)]));
      }
      item->setText(kCountColumns, QString::number(row.total));
      for (int c = 1; c <= kCountColumns; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    }
    for (int r : selected) {
      if (r < list_->topLevelItemCount()) list_->topLevelItem(r)->setSelected(true);
    }
  }
  // Without data the rows are mere text, and disabling the list keeps the user from selecting
  // them.
  list_->setEnabled(statistics.HasData());
  chart_->SetStatistics(&statistics, unitPrice, currencySymbol);
}

// Collects the selected positions from top to bottom and lets the statistics add them up; before
// the first Fill the result is four zeros.
ChargeStatisticsPage::SelectionSums ChargeStatisticsPage::SelectedSums() const {
  if (!statistics_) return {};
  std::vector<int> rows;
  for (int r = 0; r < list_->topLevelItemCount(); ++r) {
    if (list_->topLevelItem(r)->isSelected()) rows.push_back(r);
  }
  return statistics_->SumOfRows(rows);
}

void ChargeStatisticsPage::OnSelectionChanged() {
  if (onSelection_) onSelection_(SelectedSums());
}

// Sends the sums even if the selection is unchanged, which also brings the handler up to date
// after a silent Fill.
void ChargeStatisticsPage::OnShow() {
  OnSelectionChanged();
}

}  // namespace lumo
