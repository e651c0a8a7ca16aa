#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

#include "addressbook/address_list_rows.h"
#include "addressbook/speed_dial_directory.h"

namespace lumo {

class AddressTable;

// The address list (1022) as a model over the address table and the speed
// dial directory: filled once, then kept up to date row by row. A changed
// record is read again alone (FollowRecord), a changed directory is compared
// slot by slot with the one the rows show (FollowSpeedDials); only a new file
// or a reorganised one (whose record numbers change) fills it anew.
//
// Columns: 0 name (with the row's image), 1 number, 2 speed dial number.
// The rows stay in the order of the last sort; a row that changes or comes
// takes its place in that order.
class AddressListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  AddressListModel(AddressTable& table, const SpeedDialDirectory& directory,
                   QObject* parent = nullptr);

  // Every row anew from the table and the directory.
  void Fill();
  // The record's row follows the record: it comes, changes or goes (an
  // address without a telephone number, a record that cannot be read).
  void FollowRecord(long recno);
  // The rows follow the slots that changed since the rows were made.
  void FollowSpeedDials();

  // Sorts ascending by the column (AddressListRows::Compare); the column
  // stays the order of later changes. Nothing happens while the table is
  // closed.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return sortColumn_; }

  // The row of an item data, or -1.
  int RowOf(long itemData) const;
  const AddressListRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  const std::vector<AddressListRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  bool Before(const AddressListRow& a, const AddressListRow& b) const;
  // The row where a new row belongs in the present order.
  int PlaceOf(const AddressListRow& row) const;
  void Insert(AddressListRow row);
  void RemoveAt(int row);
  void Replace(int row, AddressListRow changed);
  void Count(const AddressListRow& row, int change);
  void TakeDirectory();

  AddressTable& table_;
  const SpeedDialDirectory& directory_;
  std::vector<AddressListRow> rows_;
  // The directory's numbers as the rows show them, and how many address rows
  // show each slot.
  std::array<std::string, SpeedDialDirectory::kSlotCount> shownNumbers_;
  std::array<int, SpeedDialDirectory::kSlotCount> addressesWithSlot_{};
  int sortColumn_ = AddressListRows::kAddedOrder;
};

}  // namespace lumo
