#pragma once

#include <QDialog>
#include <string>

class QTreeWidget;

namespace lumo {

// The update log: one row per firmware update (newest last, shown at the
// bottom) with its date, file, the file's type and version, the firmware
// versions before and after, the result and the time taken.
class CUpdateLogDlg : public QDialog {
  Q_OBJECT

 public:
  // logText: the log's lines as UpdateLog::Text gives them.
  CUpdateLogDlg(const std::string& logText, QWidget* parent);

  QTreeWidget* List() const { return list_; }

 private:
  QTreeWidget* list_;
};

}  // namespace lumo
