#pragma once

#include <QFrame>

class QLabel;
class QTimer;

namespace lumo {

// The status bar (ControlId::kStatusBar): two parts. The first ends 40 pixels before the right edge
// and shows messages (it starts with its ready text); the second shows the
// clock, whose colon blinks: timer 1 ticks every 1000 ms and shows the format
// kClockOddSecond ("%H:%M") in odd seconds and kClockEvenSecond ("%H %M") in
// even ones.
class StatusBar : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 15;
  static constexpr int kClockWidth = 40;

  explicit StatusBar(QWidget* parent);

  void ShowMessage(const QString& text);
  void ShowReady();
  QString MessageText() const;
  QString ClockText() const;
  // The clock text for a local time.
  static QString ClockTextFor(const std::tm& local);

  void StartClock();
  void StopClock();

 public slots:
  void Tick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* message_;
  QLabel* clock_;
  QTimer* timer_;
};

}  // namespace lumo
