#pragma once

#include <QWidget>

class QTreeView;

namespace lumo {

class ChargeList;
class ChargeListModel;

// The charge overview's list tab (template 412): list view 1680 in report
// view with single selection, over the rows of the overview's ChargeList. A
// click on a column head sorts by that column, always ascending.
class ChargeListPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListId = 1680;

  ChargeListPage(ChargeList& list, const QFont& font, QWidget* parent);

  QTreeView* View() const { return view_; }
  ChargeListModel* Model() const { return model_; }

  // Runs change, which may read the list anew. When it returns true the view
  // takes the new rows, sorted by start as the overview's fill leaves them,
  // and shows the last row; otherwise nothing changed. Returns its result.
  bool ChangeRows(const std::function<bool()>& change);
  // Sorts by the column with the wait cursor.
  void SortBy(int column);
  void ShowLastRow();

 private:
  void SizeColumns();

  ChargeListModel* model_;
  QTreeView* view_;
};

}  // namespace lumo
