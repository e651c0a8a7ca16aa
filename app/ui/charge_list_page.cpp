#include "app/ui/charge_list_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>
#include <functional>

#include "app/ui/charge_list_model.h"
#include "app/ui/dialog_units.h"
#include "app/ui/wait_cursor.h"

namespace lumo {

namespace {

// Pixel widths of the columns at the template font; the name (column 3)
// takes what the list's client width leaves.
constexpr std::array<int, kChargeColumnCount> kColumnWidths = {91, 31, 115, 0, 55, 40, 65};
constexpr int kNameColumn = static_cast<int>(ChargeColumn::kName);

}  // namespace

ChargeListPage::ChargeListPage(ChargeList& list, const QFont& font, QWidget* parent)
    : QWidget(parent), model_(new ChargeListModel(list, this)), view_(new QTreeView(this)) {
  setObjectName(QStringLiteral("412"));
  setFont(font);
  view_->setObjectName(QString::number(kListId));
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);  // a hundred thousand rows are not measured one by one
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setModel(model_);
  QHeaderView* header = view_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(static_cast<int>(ChargeColumn::kStart), Qt::AscendingOrder);
  header->setStretchLastSection(false);
  connect(header, &QHeaderView::sectionClicked, this, &ChargeListPage::SortBy);
  SizeColumns();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void ChargeListPage::SizeColumns() {
  const DialogUnits du(font());
  QHeaderView* header = view_->header();
  for (int c = 0; c < kChargeColumnCount; ++c) {
    if (c == kNameColumn) {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Interactive);
      header->resizeSection(c, du.ScalePixels(kColumnWidths[c]));
    }
  }
}

bool ChargeListPage::ChangeRows(const std::function<bool()>& change) {
  // The view learns of the new rows once they are read: until then it keeps
  // showing the old ones (also under the question before clearing). The
  // progress window lets it paint meanwhile; the model answers rows that are
  // gone with nothing.
  if (!change()) return false;
  model_->RowsReadAnew();
  SizeColumns();
  view_->header()->setSortIndicator(static_cast<int>(ChargeColumn::kStart), Qt::AscendingOrder);
  ShowLastRow();
  return true;
}

void ChargeListPage::SortBy(int column) {
  const WaitCursor wait;
  view_->header()->setSortIndicator(column, Qt::AscendingOrder);
  model_->sort(column, Qt::AscendingOrder);
  if (view_->currentIndex().isValid()) view_->scrollTo(view_->currentIndex());
}

void ChargeListPage::ShowLastRow() {
  const int rows = model_->rowCount();
  if (rows > 0) view_->scrollTo(model_->index(rows - 1, 0), QAbstractItemView::PositionAtBottom);
}

}  // namespace lumo
