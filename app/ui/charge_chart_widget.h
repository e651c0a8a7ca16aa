#pragma once

#include <QWidget>
#include <string>

namespace lumo {

class ChargeStatistics;

// The bar chart of the charge statistics (frame 1682): the money amounts of
// the last thirteen months, laid out anew in the widget's rectangle at every
// paint, so that it follows the widget's size.
class ChargeChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChargeChartWidget(QWidget* parent = nullptr);

  // statistics must outlive the widget or be replaced; nullptr: axes only.
  void SetStatistics(const ChargeStatistics* statistics, float unitPrice,
                     const std::string& currencySymbol);
  // Arial 7 point (the desktop's face for Arial).
  static QFont ChartFont();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const ChargeStatistics* statistics_ = nullptr;
  float unitPrice_ = 0;
  std::string currencySymbol_;
};

}  // namespace lumo
