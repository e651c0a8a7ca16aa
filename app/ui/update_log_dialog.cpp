/*
 * Fills a list from tab-separated log text, one row per line, and puts a label in its place when
 * there are no lines. All of it happens in the constructor from the text handed in, so later log
 * entries need a new dialog.
 */
#include "app/ui/update_log_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ui/qt_text.h"

namespace lumo {

CUpdateLogDlg::CUpdateLogDlg(const std::string& logText, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("UpdateLog"));
  setWindowTitle(Text(StringId::kUpdateLogTitle));
  auto* layout = new QVBoxLayout(this);
  // The headings come as one tab-separated string, and their number sets the number of columns.
  const QStringList heads = Text(StringId::kUpdateLogHeads).split(QLatin1Char('\t'));
  list_->setColumnCount(static_cast<int>(heads.size()));
  list_->setHeaderLabels(heads);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Empty lines are skipped, so a newline at the end of the log makes no blank row.
  const QStringList lines = FromStd(logText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    auto* item = new QTreeWidgetItem(list_, line.split(QLatin1Char('\t')));
    // The file by its name; the whole path in its tip.
    const QString path = item->text(1);
    // The path was copied out first because this overwrites the cell: "/tmp/a.dat" becomes
    // "a.dat".
    item->setText(1, QFileInfo(path).fileName());
    item->setToolTip(1, path);
  }
  for (int column = 0; column < list_->columnCount(); ++column)
    list_->resizeColumnToContents(column);
  if (list_->topLevelItemCount() > 0) {
    list_->scrollToItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    layout->addWidget(list_);
  } else {
    // The list is a child of the dialog even when no layout holds it. Left visible, it would lie
    // over the label.
    list_->hide();
    layout->addWidget(new QLabel(Text(StringId::kUpdateLogEmpty), this));
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close =
      buttons->addButton(Text(StringId::kSnapshotCloseButton), QDialogButtonBox::AcceptRole);
  // The Enter key closes the dialog.
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(760, 320);
}

}  // namespace lumo
