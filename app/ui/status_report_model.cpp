/*
 * Presents a growing report as table rows from a private copy of its entries. A change in the
 * report only queues CatchUp, which then appends the missing entries or, if the report's
 * generation has changed, reloads them all. Column 2 changes its meaning with the report's column
 * flags, so data, headerData and columnCount have to agree on them.
 */
#include "app/ui/status_report_model.h"

#include <QMetaObject>

#include "app/ui/qt_text.h"

namespace lumo {

namespace {
constexpr StringId kHeadings[] = {StringId::kColumnMessage, StringId::kColumnExtension,
                                  StringId::kColumnDate, StringId::kColumnTime};
}

StatusReportModel::StatusReportModel(CStatusReport& report, QObject* parent)
    : QAbstractTableModel(parent), report_(report) {
  // The generation is read before the entries. If the report is cleared between the two calls, the
  // older number makes the next CatchUp reload everything instead of appending to rows that are
  // gone.
  generation_ = report_.Generation();
  rows_ = report_.Snapshot();
  report_.SetListener(this);
}

StatusReportModel::~StatusReportModel() {
  // The report holds a plain pointer to this model, so it is taken back before the model goes.
  report_.SetListener(nullptr);
}

int StatusReportModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatusReportModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Message and extension are fixed; date and time add one column each, giving 2 to 4.
  int columns = 2;
  if (report_.ColumnFlags() & CStatusReport::kDateColumn) ++columns;
  if (report_.ColumnFlags() & CStatusReport::kTimeColumn) ++columns;
  return columns;
}

QVariant StatusReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const StatusEntry& e = rows_[index.row()];
  if (role == Qt::TextAlignmentRole) {
    return index.column() == 1 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case 0:
      return FromStd(e.message);
    case 1:
      return FromStd(e.extension);
    case 2:
      // With the date switched off, the time moves up from column 3 to column 2.
      return FromStd((report_.ColumnFlags() & CStatusReport::kDateColumn) ? e.date : e.time);
    case 3:
      return FromStd(e.time);
  }
  return {};
}

QVariant StatusReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) {
    return section == 1 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole || section < 0 || section > 3) return {};
  // The heading follows the same shift as the cells: without dates, section 2 is headed as the
  // time.
  if (section == 2 && !(report_.ColumnFlags() & CStatusReport::kDateColumn)) {
    return Text(kHeadings[3]);
  }
  return Text(kHeadings[section]);
}

void StatusReportModel::OnStatusReportChanged() {
  // exchange returns the old flag, so a burst of changes leaves one CatchUp in the queue, not one
  // per entry.
  if (catchUpQueued_.exchange(true)) return;
  QMetaObject::invokeMethod(this, &StatusReportModel::CatchUp, Qt::QueuedConnection);
}

void StatusReportModel::CatchUp() {
  // The flag falls before the report is read. A change that arrives during the read then queues
  // another pass; cleared afterwards, it could be missed.
  catchUpQueued_ = false;
  std::uint64_t generation = 0;
  std::vector<StatusEntry> added = report_.EntriesFrom(rows_.size(), generation);
  if (generation != generation_) {
    beginResetModel();
    // Rows and generation are fetched by one call, so they belong together even if the report was
    // cleared again since the first read.
    rows_ = report_.EntriesFrom(0, generation_);
    endResetModel();
    emit RowsAppended();
    return;
  }
  if (added.empty()) return;
  const int first = static_cast<int>(rows_.size());
  // Qt expects the last row inclusively: 10 rows with 3 added announce 10 to 12.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  endInsertRows();
  emit RowsAppended();
}

}  // namespace lumo
