#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <csignal>

class QSocketNotifier;

namespace lumo {

class CMainDlg;
class EventPumpClock;
class QtUiServices;

// Ends the program in its normal order when the system ends it: SIGTERM,
// SIGINT and SIGHUP (caught through a self-pipe and handled on the user
// interface thread) and the desktop session's end (commitDataRequest,
// aboutToQuit). From then on messages are answered as by a silent user, a
// command that waits for the telephone system gives up, open dialogs are
// cancelled, and the main window closes as at the session's end; the link
// and the tables are then closed and the speed dials, the settings and the
// kept status report written as on every end.
class OrderlyEnd : public QObject {
  Q_OBJECT

 public:
  // clock may be null (no pumping clock: waits are not cut). Installs the
  // signal handlers; one object at a time.
  OrderlyEnd(QtUiServices& dialogs, EventPumpClock* clock, QObject* parent = nullptr);
  // Restores the signals' previous handling.
  ~OrderlyEnd() override;

  // The window to close; an end requested before it exists closes it then.
  void SetMainWindow(CMainDlg* window);
  // The signal that ended the program, 0 for none (or the session's end).
  int EndSignal() const { return signal_; }
  bool Ended() const { return ended_; }

 public slots:
  // Ends the program (signal number, or 0 for the session's end).
  void End(int signal = 0);
  // The main window's run is over and the shutdown proper begins: its waits
  // (closing the link) take their full times again.
  void ShutdownBegins();

 private:
  void OnSignalPipe();
  void CancelDialogs();

  QtUiServices& dialogs_;
  EventPumpClock* clock_;
  QPointer<CMainDlg> window_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  QTimer canceller_;
  struct sigaction previous_[3] = {};
  bool installed_ = false;
  bool ended_ = false;
  bool shuttingDown_ = false;
  int signal_ = 0;
};

}  // namespace lumo
