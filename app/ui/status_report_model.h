#pragma once

#include <QAbstractTableModel>
#include <atomic>
#include <vector>

#include "app/status_report.h"

namespace lumo {

// Shows a CStatusReport in list 1031. The report may grow on the indication
// thread: the model is told on that thread and catches up on the user
// interface thread (a queued call), appending rows or resetting when the
// report was cleared.
class StatusReportModel : public QAbstractTableModel, public StatusReportListener {
  Q_OBJECT

 public:
  explicit StatusReportModel(CStatusReport& report, QObject* parent = nullptr);
  ~StatusReportModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // StatusReportListener: any thread.
  void OnStatusReportChanged() override;

  // Brings the rows up to date now (user interface thread).
  void CatchUp();

 signals:
  void RowsAppended();

 private:
  CStatusReport& report_;
  std::vector<StatusEntry> rows_;
  std::uint64_t generation_ = 0;
  std::atomic<bool> catchUpQueued_{false};
};

}  // namespace lumo
