#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;

namespace lumo {

class ChargeChartWidget;
class ChargeStatistics;

// The charge overview's statistics tab (template 413): list view 1681 with
// the current month and the twelve before it per extension (several rows may
// be selected, no sorting), and to its right the bar chart in frame 1682.
// Whenever the selection changes, and when the tab is shown, the per-extension
// sums of the selected rows go to the overview's totals.
class ChargeStatisticsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListId = 1681;
  static constexpr int kChartId = 1682;

  using SelectionSums = std::array<std::uint64_t, 4>;

  ChargeStatisticsPage(const QFont& font, QWidget* parent);

  // Fills the table and the chart from statistics (kept by reference: it
  // must outlive the page or be given again). The selection is kept when the
  // months stay the same.
  void Fill(const ChargeStatistics& statistics, float unitPrice, const std::string& currencySymbol);
  // Gets the sums of the selected rows whenever they change.
  void SetSelectionHandler(std::function<void(const SelectionSums&)> handler) {
    onSelection_ = std::move(handler);
  }
  // The sums of the selected rows (zeros without a selection or data).
  SelectionSums SelectedSums() const;
  // The tab is shown: the selection's sums go to the handler.
  void OnShow();

  QTreeWidget* List() const { return list_; }
  ChargeChartWidget* Chart() const { return chart_; }

 private:
  void SetColumns(bool withData);
  void OnSelectionChanged();

  QTreeWidget* list_;
  ChargeChartWidget* chart_;
  const ChargeStatistics* statistics_ = nullptr;
  std::function<void(const SelectionSums&)> onSelection_;
};

}  // namespace lumo
