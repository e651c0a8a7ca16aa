/*
 * Presents a ChargeList it does not own as a flat, read-only table, asking the list for a cell's
 * text only when a view wants it. The model keeps no rows of its own, so the list must outlive it
 * and every row number is checked against the list's present size. Sorting reorders the shared
 * list itself and then moves the views' persistent indexes to match.
 */
#include "app/ui/charge_list_model.h"

#include <array>
#include <unordered_map>

#include "app/ui/qt_text.h"
#include "records/charge_texts.h"

namespace lumo {

namespace {

// Indexed by column and used for cells and heads alike, so both line up. A column added without an
// entry would get zero, no horizontal alignment.
constexpr std::array<Qt::Alignment, kChargeColumnCount> kAlignments = {
    Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft,
    Qt::AlignHCenter, Qt::AlignRight,   Qt::AlignRight};

// The list's heads: the date, then the printout's heads from the extension on.
StringId Head(int column) {
  return column == 0 ? StringId::kChargeDateHead : kChargeColumnHeads[column];
}

}  // namespace

ChargeListModel::ChargeListModel(ChargeList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int ChargeListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children here.
  return parent.isValid() ? 0 : static_cast<int>(list_.Size());
}

int ChargeListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kChargeColumnCount;
}

QVariant ChargeListModel::data(const QModelIndex& index, int role) const {
  // A view may paint while the list is being read anew (the progress window
  // lets it): a row it still knows may be gone.
  if (!index.isValid() || index.row() >= static_cast<int>(list_.Size())) return {};
  const ChargeListRow& row = list_.Row(static_cast<std::size_t>(index.row()));
  switch (role) {
    case Qt::DisplayRole:
      return FromStd(list_.Text(row, static_cast<ChargeColumn>(index.column())));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(kAlignments[index.column()] | Qt::AlignVCenter);
    case kItemDataRole:
      return QVariant::fromValue<qlonglong>(row.id);
    default:
      return {};
  }
}

QVariant ChargeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kChargeColumnCount) return {};
  if (role == Qt::DisplayRole) return Text(Head(section));
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(kAlignments[section] | Qt::AlignVCenter);
  }
  return {};
}

void ChargeListModel::sort(int column, Qt::SortOrder) {
  // A column out of range, such as -1, returns before any signal and leaves the order alone.
  if (column < 0 || column >= kChargeColumnCount) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selected and current rows keep their call: their persistent indexes
  // move with the row's id.
  const QModelIndexList before = persistentIndexList();
  // Ids are taken before Sort, since afterwards the old row numbers mean other calls.
  std::vector<long> ids;
  ids.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    ids.push_back(index.row() < static_cast<int>(list_.Size())
                      ? list_.Row(static_cast<std::size_t>(index.row())).id
                      : 0);
  }
  list_.Sort(static_cast<ChargeColumn>(column));
  if (!before.isEmpty()) {
    // One pass maps each id to its new row, sparing a search per index: if id 7 moves from row 2
    // to row 5, its index in column 0 becomes (5, 0).
    std::unordered_map<long, int> rowOf;
    rowOf.reserve(list_.Size());
    for (std::size_t r = 0; r < list_.Size(); ++r)
      rowOf.emplace(list_.Row(r).id, static_cast<int>(r));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      auto found = rowOf.find(ids[static_cast<std::size_t>(i)]);
      // An id not found still adds an invalid index, because changePersistentIndexList pairs both
      // lists by position.
      after.push_back(found == rowOf.end() ? QModelIndex()
                                           : index(found->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace lumo
