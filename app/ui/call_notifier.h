#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "app/call_event_handler.h"

namespace lumo {

class CMainDlg;
class DesktopNotifier;

// Tells the user of incoming calls and calls waiting (the window messages
// kCallStateChanged and kCallWaiting): with call messages on (Flags 0x02) a
// line of the status report with the caller named (0x04), and, by
// preference, the line in the window of incoming calls (0x08) and as a
// notification of the desktop (DesktopNotification). A call that ends
// empties its line, also while a dialog is open.
class CallNotifier : public QObject, public CallEventHandler {
  Q_OBJECT

 public:
  // Becomes the window's call event handler.
  explicit CallNotifier(CMainDlg& window);
  ~CallNotifier() override;

  void OnIncomingCall(int extension, const std::optional<std::string>& caller) override;
  void OnCallWaiting(int extension, const std::optional<std::string>& caller) override;

  // Tests hand in a notifier on a bus of their own.
  void SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier);

 private:
  std::string Line(bool incoming, const std::string& caller) const;
  void Tell(int extension, const std::string& line);
  void Clear(int extension);

  CMainDlg& window_;
  std::unique_ptr<DesktopNotifier> desktop_;
};

}  // namespace lumo
