/*
 * Limits editing to the label column and turns a finished edit into a signal, leaving the model
 * untouched.
 */
#include "app/ui/address_rename_delegate.h"

#include <QLineEdit>

namespace lumo {

QWidget* AddressRenameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  if (index.column() != 0) return nullptr;  // only the label is edited
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void AddressRenameDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                         const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  // Asked of the index now, while it still names the edited row; an index without item data sends
  // no request.
  const QVariant data = index.data(kAddressItemDataRole);
  if (data.isValid()) emit RenameRequested(data.toLongLong(), line->text());
}

}  // namespace lumo
