#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "settings/snapshot_store.h"

class QTreeWidget;

namespace lumo {

// The kept copies of the telephone system's configuration, newest first: when
// and why each was taken, which groups it holds and from which device. The
// user picks one to load into the settings dialog's pages. A file that cannot
// be read is listed with the reason and cannot be picked.
class CSnapshotListDlg : public QDialog {
  Q_OBJECT

 public:
  CSnapshotListDlg(std::vector<SnapshotStore::Entry> entries, QWidget* parent);

  // The copy picked with the load button (or a double click), after exec().
  const std::optional<ConfigSnapshot>& Chosen() const { return chosen_; }
  QTreeWidget* List() const { return list_; }

 private:
  void Fill();
  void TakeSelected();

  std::vector<SnapshotStore::Entry> entries_;
  QTreeWidget* list_;
  std::optional<ConfigSnapshot> chosen_;
};

}  // namespace lumo
