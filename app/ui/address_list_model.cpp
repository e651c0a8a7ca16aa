/*
 * Keeps one sorted list of address rows and speed dial rows and changes it row by row, so that the
 * views hear of each change. Fill builds the list; FollowRecord renews one record's row and then
 * lets FollowSpeedDials settle the speed dial column and the rows of slots without an address.
 * Both go through Insert, RemoveAt and Replace, which notify the views and keep addressesWithSlot_
 * in step with the rows. shownNumbers_ is the directory as last taken over, against which
 * FollowSpeedDials finds the changed slots. PlaceOf and Replace rely on rows_ being sorted by
 * sortColumn_.
 */
#include "app/ui/address_list_model.h"

#include <QIcon>
#include <algorithm>

#include "addressbook/address_record.h"
#include "addressbook/address_table.h"
#include "app/ui/address_rename_delegate.h"
#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

constexpr int kColumns = 3;
constexpr StringId kHeads[kColumns] = {StringId::kColumnName, StringId::kColumnNumber,
                                       StringId::kColumnSpeedDial};

const QIcon& Image(int index) {
  // Loaded at the first call, not at program start; at() throws for an index outside 0..3.
  static const std::array<QIcon, 4> images = {
      IconLibrary::AddressListImage(0), IconLibrary::AddressListImage(1),
      IconLibrary::AddressListImage(2), IconLibrary::AddressListImage(3)};
  return images.at(static_cast<std::size_t>(index));
}

}  // namespace

AddressListModel::AddressListModel(AddressTable& table, const SpeedDialDirectory& directory,
                                   QObject* parent)
    : QAbstractTableModel(parent), table_(table), directory_(directory) {}

bool AddressListModel::Before(const AddressListRow& a, const AddressListRow& b) const {
  return AddressListRows::Compare(a, b, sortColumn_) < 0;
}

int AddressListModel::PlaceOf(const AddressListRow& row) const {
  // The first place after all equal rows, so a newcomer does not push in front of them: among A,
  // B, B, C another B goes to row 3. The search is binary and needs rows_ in order.
  auto at = std::upper_bound(
      rows_.begin(), rows_.end(), row,
      [this](const AddressListRow& a, const AddressListRow& b) { return Before(a, b); });
  return static_cast<int>(at - rows_.begin());
}

void AddressListModel::Count(const AddressListRow& row, int change) {
  // Speed dial rows are left out on purpose: the count decides whether a slot needs such a row,
  // and a row that counted itself would make itself superfluous. Rows with speedDial -1 have no
  // slot to count.
  if (!row.IsSpeedDialRow() && row.speedDial >= 0) {
    addressesWithSlot_[static_cast<std::size_t>(row.Slot())] += change;
  }
}

void AddressListModel::TakeDirectory() {
  for (int slot = 0; slot < SpeedDialDirectory::kSlotCount; ++slot) {
    shownNumbers_[static_cast<std::size_t>(slot)] = directory_.GetNumber(slot);
  }
}

void AddressListModel::Fill() {
  beginResetModel();
  rows_ = AddressListRows::Build(table_, directory_);
  // Stable, so rows that compare equal stay in the order Build gave them.
  std::stable_sort(
      rows_.begin(), rows_.end(),
      [this](const AddressListRow& a, const AddressListRow& b) { return Before(a, b); });
  // The counts start from zero because the rows they described are gone.
  addressesWithSlot_.fill(0);
  for (const AddressListRow& row : rows_) Count(row, 1);
  TakeDirectory();
  endResetModel();
}

void AddressListModel::Insert(AddressListRow row) {
  // The place must be known before beginInsertRows, which announces it to the views while rows_ is
  // still unchanged.
  const int at = PlaceOf(row);
  beginInsertRows(QModelIndex(), at, at);
  Count(row, 1);
  rows_.insert(rows_.begin() + at, std::move(row));
  endInsertRows();
}

void AddressListModel::RemoveAt(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  // Counted down before the erase, while the row can still be read.
  Count(rows_[static_cast<std::size_t>(row)], -1);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// In its place when the order allows it (the selection stays), else moved.
void AddressListModel::Replace(int row, AddressListRow changed) {
  const auto i = static_cast<std::size_t>(row);
  // The row may stay if it sorts neither before its predecessor nor after its successor; a
  // neighbour that compares equal is no obstacle. The first and last rows have only one neighbour
  // to check.
  const bool fits = (row == 0 || !Before(changed, rows_[i - 1])) &&
                    (i + 1 == rows_.size() || !Before(rows_[i + 1], changed));
  if (!fits) {
    // To the views this is a removal and an insertion, so indexes held on the old row become
    // invalid.
    RemoveAt(row);
    Insert(std::move(changed));
    return;
  }
  // The old and the new content may show different slots, so one is counted out and the other in.
  Count(rows_[i], -1);
  rows_[i] = std::move(changed);
  Count(rows_[i], 1);
  emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

int AddressListModel::RowOf(long itemData) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].itemData == itemData) return static_cast<int>(i);
  }
  return -1;
}

void AddressListModel::FollowRecord(long recno) {
  // Record numbers begin at 1; negative item data belong to speed dial rows and have no record to
  // read.
  if (recno <= 0) return;
  const int at = RowOf(recno);
  AddressRecord record;
  const bool shown = table_.Read(recno, record) && !record[AddressRecord::kTelephone].empty();
  if (!shown) {
    if (at >= 0) RemoveAt(at);
  } else {
    // A record marked as deleted keeps its row; the mark is passed on to it.
    AddressListRow row =
        AddressListRows::ForAddress(recno, record, table_.IsDeleted(recno) != 0, directory_);
    if (at >= 0) {
      Replace(at, std::move(row));
    } else {
      Insert(std::move(row));
    }
  }
  // Needed even when the directory is unchanged: the address may have been the last one showing a
  // slot, which then needs a row of its own, or the first, which makes that row superfluous.
  FollowSpeedDials();
}

void AddressListModel::FollowSpeedDials() {
  // Address rows whose number was or is in a changed slot take their speed
  // dial anew.
  std::vector<std::string> touched;
  for (int slot = 0; slot < SpeedDialDirectory::kSlotCount; ++slot) {
    const std::string now = directory_.GetNumber(slot);
    const std::string& before = shownNumbers_[static_cast<std::size_t>(slot)];
    if (now == before) continue;
    // Both numbers count: addresses with the old one may lose their speed dial, addresses with the
    // new one may gain it.
    if (!before.empty()) touched.push_back(before);
    if (!now.empty()) touched.push_back(now);
  }
  if (!touched.empty()) {
    std::vector<long> changed;
    for (const AddressListRow& row : rows_) {
      if (row.IsSpeedDialRow()) continue;
      // The second condition catches a row that shows a changed slot although its digits equal
      // neither number.
      if (std::find(touched.begin(), touched.end(), row.digits) != touched.end() ||
          (row.speedDial >= 0 && directory_.GetNumber(row.Slot()) !=
                                     shownNumbers_[static_cast<std::size_t>(row.Slot())])) {
        changed.push_back(row.itemData);
      }
    }
    // Record numbers were collected instead of row indexes because Replace can move rows, so each
    // place is looked up afresh.
    for (long recno : changed) {
      const int at = RowOf(recno);
      // A copy, since Replace may erase the row in the list before it inserts the changed one.
      AddressListRow row = rows_[static_cast<std::size_t>(at)];
      const int slot = directory_.FindSlot(row.number);
      row.speedDial = slot < 0 ? -1 : SpeedDialDirectory::SpeedDialCode(slot);
      Replace(at, std::move(row));
    }
  }
  // Only now, as the comparisons above need the old numbers.
  TakeDirectory();
  // A used slot that no address shows has a row of its own.
  std::array<const AddressListRow*, SpeedDialDirectory::kSlotCount> present{};
  // These pointers hold only until rows_ changes, so the loop below merely notes slots and the
  // changes follow afterwards.
  for (const AddressListRow& row : rows_) {
    if (row.IsSpeedDialRow()) present[static_cast<std::size_t>(row.Slot())] = &row;
  }
  std::vector<int> remove, add, renumber;
  for (int slot = 0; slot < SpeedDialDirectory::kSlotCount; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    // If slot 5 is in use and its last address row goes, its count is 0 and a row with item data
    // -6 is added; once an address shows the slot again, that row is removed.
    const bool wanted = directory_.IsUsed(slot) && addressesWithSlot_[s] == 0;
    if (!wanted && present[s]) remove.push_back(slot);
    if (wanted && !present[s]) add.push_back(slot);
    if (wanted && present[s] && present[s]->number != directory_.GetNumber(slot))
      renumber.push_back(slot);
  }
  // Looked up for each slot, because every removal shifts the rows behind it.
  for (int slot : remove) RemoveAt(RowOf(-(slot + 1)));
  for (int slot : renumber) {
    Replace(RowOf(-(slot + 1)), AddressListRows::ForSpeedDial(slot, directory_));
  }
  for (int slot : add) Insert(AddressListRows::ForSpeedDial(slot, directory_));
}

void AddressListModel::sort(int column, Qt::SortOrder /*order: always ascending*/) {
  if (!table_.IsOpen()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Selections and current rows are held as persistent indexes. Their item data are noted before
  // sorting, so that each index can be pointed at the same entry in its new row.
  const QModelIndexList before = persistentIndexList();
  std::vector<long> keys;
  keys.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    keys.push_back(rows_[static_cast<std::size_t>(index.row())].itemData);
  }
  sortColumn_ = column;
  // Stable, so rows equal in this column keep the order of the previous sort.
  std::stable_sort(
      rows_.begin(), rows_.end(),
      [this](const AddressListRow& a, const AddressListRow& b) { return Before(a, b); });
  QModelIndexList after;
  for (int i = 0; i < before.size(); ++i) {
    after << index(RowOf(keys[static_cast<std::size_t>(i)]), before[i].column());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int AddressListModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AddressListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const AddressListRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (index.column() == 0) return FromStd(row.text);
      if (index.column() == 1) return FromStd(row.number);
      if (index.column() == 2)
        return row.speedDial >= 0 ? QString::number(row.speedDial) : QString();
      return {};
    case Qt::DecorationRole:
      return index.column() == 0 ? QVariant(Image(row.Image())) : QVariant();
    case kAddressItemDataRole:
      // As qlonglong, the type in which the rename delegate reads it back.
      return static_cast<qlonglong>(row.itemData);
    case kAddressImageRole:
      return row.Image();
    default:
      return {};
  }
}

QVariant AddressListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns)
    return {};
  return Text(kHeads[section]);
}

Qt::ItemFlags AddressListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The label is edited in place; the delegate hands the text to the table.
  if (index.column() == 0) flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace lumo
