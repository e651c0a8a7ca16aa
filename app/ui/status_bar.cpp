/*
 * Shows a message text beside a blinking clock, in two sunken labels that are placed by hand at
 * each resize. A timer drives Tick, which reads the local time and has ClockTextFor format it. The
 * timer is created stopped, so the clock label stays empty until StartClock is called.
 */
#include "app/ui/status_bar.h"

#include <QLabel>
#include <QTimer>
#include <ctime>

#include "app/ui/main_window_ids.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {
constexpr int kTimerPeriodMs = 1000;

QLabel* MakePart(QWidget* parent, const char* name) {
  auto* part = new QLabel(parent);
  part->setObjectName(QString::fromLatin1(name));
  part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  part->setIndent(2);
  part->setTextFormat(Qt::PlainText);
  return part;
}
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QString::number(ToInt(ControlId::kStatusBar)));
  setFixedHeight(kHeight);
  message_ = MakePart(this, "part0");
  clock_ = MakePart(this, "part1");
  clock_->setAlignment(Qt::AlignCenter);
  timer_ = new QTimer(this);
  timer_->setInterval(kTimerPeriodMs);
  connect(timer_, &QTimer::timeout, this, &StatusBar::Tick);
  ShowReady();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // No layout manages the labels. At a width of 600 the message takes x 0 to 559 and the clock 560
  // to 599.
  message_->setGeometry(0, 0, width() - kClockWidth, height());
  clock_->setGeometry(width() - kClockWidth, 0, kClockWidth, height());
}

void StatusBar::ShowMessage(const QString& text) {
  message_->setText(text);
}
void StatusBar::ShowReady() {
  message_->setText(Text(StringId::kStatusBarReady));
}
QString StatusBar::MessageText() const {
  return message_->text();
}
QString StatusBar::ClockText() const {
  return clock_->text();
}

// A time of 12:30:07 gives 7 % 2 = 1 and picks the odd format. strftime returns 0 when the result
// does not fit the buffer, which gives an empty text.
QString StatusBar::ClockTextFor(const std::tm& local) {
  std::string format =
      LoadString(local.tm_sec % 2 ? StringId::kClockOddSecond : StringId::kClockEvenSecond);
  char buffer[64];
  std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  return QString::fromUtf8(buffer, static_cast<int>(length));
}

void StatusBar::Tick() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  clock_->setText(ClockTextFor(local));
}

void StatusBar::StartClock() {
  // The timer's first timeout comes a full period after start, so the time is shown once right
  // away.
  Tick();
  timer_->start();
}

void StatusBar::StopClock() {
  timer_->stop();
}

}  // namespace lumo
