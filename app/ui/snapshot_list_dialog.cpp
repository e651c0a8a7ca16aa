/*
 * Lists stored configuration snapshots in a table and keeps a copy of the one the user picks. The
 * constructor places the controls, then Fill makes one row for each entry, in the order given. A
 * readable row carries its entry's index as item data; that mark decides whether the load button
 * is enabled and leads TakeSelected back to the entry. Rows without it, for unreadable files or an
 * empty list, cannot be loaded. Chosen() stays empty unless TakeSelected has closed the dialog.
 */
#include "app/ui/snapshot_list_dialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <iterator>

#include "app/ui/dialog_units.h"
#include "app/ui/qt_text.h"
#include "update/update_procedure.h"

namespace lumo {

namespace {

using S = StringId;

constexpr int kTemplateId = 430;
constexpr int kListId = 1190;
constexpr StringId kColumnHeads[] = {S::kSnapshotDateHead, S::kSnapshotReasonHead,
                                     S::kSnapshotContentHead, S::kSnapshotDeviceHead};
constexpr int kColumns = std::size(kColumnHeads);
constexpr int kOk = 1;
constexpr int kCancel = 2;
// Holds the index into entries_, in column 0 of readable rows only. Test it with isValid(), not by
// its number: 0 is the first entry.
constexpr int kEntryRole = Qt::UserRole;

// The reasons of the snapshot file and their texts.
struct Reason {
  std::string_view reason;
  StringId text;
};
constexpr Reason kReasons[] = {
    {ConfigSnapshot::kBeforeTransmit, S::kSnapshotBeforeTransmit},
    {ConfigSnapshot::kBeforeFactorySettings, S::kSnapshotBeforeFactorySettings},
    {ConfigSnapshot::kBackup, S::kSnapshotBackup},
    {ConfigSnapshot::kBeforeRestore, S::kSnapshotBeforeRestore},
    {UpdateProcedure::kSnapshotReason, S::kSnapshotBeforeUpdate},
};

// The groups by the tab texts of their pages.
struct Group {
  ConfigGroup group;
  StringId text;
};
constexpr Group kGroups[] = {
    {ConfigGroup::kExtensions, S::kTabMsns},
    {ConfigGroup::kSecondBChannel, S::kTabDiversion},
    {ConfigGroup::kExchange, S::kTabExchangeDiversion},
};

// A reason that is not in kReasons is shown as the snapshot has it, so the row still tells
// something.
QString ReasonText(const std::string& reason) {
  for (const Reason& r : kReasons) {
    if (r.reason == reason) return Text(r.text);
  }
  return FromStd(reason);
}

// The texts follow the order of kGroups, parted by commas; a snapshot with none of these groups
// gives an empty text.
QString ContentText(const ConfigSnapshot& snapshot) {
  QStringList groups;
  for (const Group& g : kGroups) {
    if (snapshot.Has(g.group)) groups << Text(g.text);
  }
  return groups.join(QStringLiteral(", "));
}

QString DeviceText(const ConfigSnapshot& snapshot) {
  // Trimming removes the blank that is left over when the type or the version is empty.
  return FromStd(snapshot.deviceType + " " + snapshot.firmwareVersion).trimmed();
}

}  // namespace

CSnapshotListDlg::CSnapshotListDlg(std::vector<SnapshotStore::Entry> entries, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kSnapshotListCaption));
  // The units are made from the dialog's font, so the font must be set before this line. All
  // places below are fixed by hand, which the fixed size allows.
  const DialogUnits du(font());
  setFixedSize(du.Size(380, 184));

  auto* explanation = new QLabel(Text(S::kSnapshotListExplanation), this);
  explanation->setWordWrap(true);
  explanation->setGeometry(du.Rect(7, 7, 366, 26));

  list_ = new QTreeWidget(this);
  list_->setObjectName(QString::number(kListId));
  list_->setGeometry(du.Rect(7, 37, 366, 120));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headers;
  for (StringId head : kColumnHeads) headers << Text(head);
  list_->setHeaderLabels(headers);

  auto* load = new QPushButton(Text(S::kSnapshotLoadButton), this);
  load->setObjectName(QString::number(kOk));
  load->setGeometry(du.Rect(211, 163, 90, 14));
  load->setDefault(true);
  auto* close = new QPushButton(Text(S::kSnapshotCloseButton), this);
  close->setObjectName(QString::number(kCancel));
  close->setGeometry(du.Rect(305, 163, 68, 14));
  connect(load, &QPushButton::clicked, this, &CSnapshotListDlg::TakeSelected);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &CSnapshotListDlg::TakeSelected);
  Fill();
  // The button follows the current row, not the selection: a row that cannot be selected may still
  // be current, as when the first file is unreadable.
  connect(list_, &QTreeWidget::currentItemChanged, this, [load](QTreeWidgetItem* item) {
    load->setEnabled(item && item->data(0, kEntryRole).isValid());
  });
  // Fill has left at least one row, as it adds a notice when there are no entries. The button's
  // state is set here too, so that it is right before the handler has ever run.
  QTreeWidgetItem* first = list_->topLevelItem(0);
  load->setEnabled(first && first->data(0, kEntryRole).isValid());
  if (first) list_->setCurrentItem(first);
  list_->setFocus();
}

void CSnapshotListDlg::Fill() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const SnapshotStore::Entry& entry = entries_[i];
    auto* item = new QTreeWidgetItem(list_);
    if (!entry.snapshot) {
      // The file name alone: "/a/b.txt" gives "b.txt". Without a slash find_last_of returns npos,
      // and npos + 1 wraps to 0, which keeps the whole path.
      item->setText(0, FromStd(entry.path.substr(entry.path.find_last_of('/') + 1)));
      item->setText(
          2, Text(S::kSnapshotUnreadable).replace(QStringLiteral("%s"), FromStd(entry.error)));
      item->setToolTip(2, item->text(2));
      // The row gets no index and cannot be selected, but it stays enabled, so its tooltip and
      // double clicks still work.
      item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
      continue;
    }
    const ConfigSnapshot& snapshot = *entry.snapshot;
    // The seconds since 1970 are shown in local time.
    const QDateTime taken = QDateTime::fromSecsSinceEpoch(snapshot.takenAt);
    item->setText(0, taken.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    item->setText(1, ReasonText(snapshot.reason));
    item->setText(2, ContentText(snapshot));
    item->setText(3, DeviceText(snapshot));
    // Columns 1 to 3 repeat their text as a tooltip, since it may be cut off; column 0 gives the
    // file's path instead.
    for (int c = 1; c < kColumns; ++c) item->setToolTip(c, item->text(c));
    item->setToolTip(0, FromStd(entry.path));
    item->setData(0, kEntryRole, static_cast<qulonglong>(i));
  }
  if (entries_.empty()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, Text(S::kNoSnapshots));
    item->setFlags(Qt::NoItemFlags);
    // Spanning works only for an item that is already in the tree, which the constructor call with
    // list_ has seen to.
    item->setFirstColumnSpanned(true);
  }
  const DialogUnits du(font());
  list_->header()->setStretchLastSection(true);
  // These three take 302 of the list's 366 units; the last column stretches over what remains.
  list_->setColumnWidth(0, du.X(72));
  list_->setColumnWidth(1, du.X(112));
  list_->setColumnWidth(2, du.X(118));
}

void CSnapshotListDlg::TakeSelected() {
  QTreeWidgetItem* item = list_->currentItem();
  // The load button is disabled for such rows, but a double click comes here without it, so the
  // mark is tested again.
  if (!item || !item->data(0, kEntryRole).isValid()) return;
  const auto index = static_cast<std::size_t>(item->data(0, kEntryRole).toULongLong());
  // Stored before accept(), which ends exec(); the caller reads Chosen() after that.
  chosen_ = entries_.at(index).snapshot;
  accept();
}

}  // namespace lumo
