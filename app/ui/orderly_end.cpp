#include "app/ui/orderly_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "app/event_pump_clock.h"
#include "app/ui/main_dialog.h"
#include "app/ui/qt_ui_services.h"
#include "platform/trace.h"

namespace lumo {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCancelEveryMs = 50;  // dialogs opened after the end are cancelled too

// The write end of the self-pipe; the handler only writes the signal's
// number to it (a full pipe drops the byte: an end is pending anyway).
volatile std::sig_atomic_t g_signalPipe = -1;

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const int fd = g_signalPipe;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (fd >= 0) {
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

OrderlyEnd::OrderlyEnd(QtUiServices& dialogs, EventPumpClock* clock, QObject* parent)
    : QObject(parent), dialogs_(dialogs), clock_(clock) {
  canceller_.setInterval(kCancelEveryMs);
  connect(&canceller_, &QTimer::timeout, this, &OrderlyEnd::CancelDialogs);
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { End(0); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { End(0); });

  if (g_signalPipe >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    Trace("Signals are not caught: %s\n", g_signalPipe >= 0 ? "already watched" : "no pipe");
    return;
  }
  g_signalPipe = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &OrderlyEnd::OnSignalPipe);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &action, &previous_[i]);
  installed_ = true;
}

OrderlyEnd::~OrderlyEnd() {
  if (installed_) {
    for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &previous_[i], nullptr);
    g_signalPipe = -1;
  }
  delete notifier_;
  for (int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void OrderlyEnd::SetMainWindow(CMainDlg* window) {
  window_ = window;
  if (ended_ && window_) window_->OnSessionEnd();
}

void OrderlyEnd::OnSignalPipe() {
  unsigned char bytes[16];
  int last = 0;
  for (;;) {
    ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
    if (n > 0) {
      last = bytes[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (last != 0) End(last);
}

void OrderlyEnd::End(int signal) {
  if (ended_) return;  // the first request decides
  ended_ = true;
  signal_ = signal;
  Trace("The program ends (signal %d).\n", signal);
  dialogs_.SetEnding();
  if (shuttingDown_) return;  // the shutdown runs already, with its full waits
  if (clock_) clock_->CutWaits();
  CancelDialogs();
  canceller_.start();
  if (window_) window_->OnSessionEnd();
}

void OrderlyEnd::ShutdownBegins() {
  shuttingDown_ = true;
  canceller_.stop();
  if (clock_) clock_->ResumeWaits();
}

// Every modal dialog but the main window is cancelled, as by its close box:
// its caller goes on as after a cancel, and the main window's run ends.
void OrderlyEnd::CancelDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog || dialog == window_.data() || !dialog->isVisible()) continue;
    if (dialog->windowModality() == Qt::NonModal && !dialog->isModal()) continue;
    dialog->reject();
  }
}

}  // namespace lumo
