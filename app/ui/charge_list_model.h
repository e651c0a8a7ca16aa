#pragma once

#include <QAbstractTableModel>

#include "records/charge_list.h"

namespace lumo {

// The charge list's rows for a list view: a table model over the rows that
// ChargeList read from the charge table once, with their texts made only for
// the cells the view shows. Sorting is the list's own (ascending, the
// "Varios" rows last); the selection follows its row.
class ChargeListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The row's record number, or -(extension index + 1) for a "Varios" row.
  static constexpr int kItemDataRole = Qt::UserRole;

  explicit ChargeListModel(ChargeList& list, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Always ascending, whatever the order asked for.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // The list's rows were read anew (a fill, a refresh, clearing): the views
  // take them all again.
  void RowsReadAnew() {
    beginResetModel();
    endResetModel();
  }

 private:
  ChargeList& list_;
};

}  // namespace lumo
