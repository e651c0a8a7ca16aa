#pragma once

#include <QStyledItemDelegate>

namespace lumo {

// Rows of the address list (1022) carry their item data in column 0 under
// this role: a record number (1 and up) of the address table, or -(slot + 1)
// for a speed dial without an address.
inline constexpr int kAddressItemDataRole = Qt::UserRole;
// The row's image in the list's image list: 0 plain, 1 delete mark, 2 speed
// dial, 3 both.
inline constexpr int kAddressImageRole = Qt::UserRole + 1;

// In-place editing of the address list's labels (column 0). The list never
// takes the edited text itself: a finished edit is handed on as a rename
// request, and the list is filled again from the table afterwards. The
// request names the row's item data, not the row: it is handled after the
// editor closed, when the rows may have been filled anew.
class AddressRenameDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 signals:
  void RenameRequested(qlonglong itemData, const QString& text) const;
};

}  // namespace lumo
