/*
 * Turns call events into messages to the user. The two handlers check the settings and the
 * extension, then either have Line word the message and Tell spread it, or call Clear when there
 * is no caller value. The settings are read at each event, so a change takes effect with the next
 * one.
 */
#include "app/ui/call_notifier.h"

#include "app/call_notification_text.h"
#include "app/caller_naming.h"
#include "app/ui/call_notification_dialog.h"
#include "app/ui/desktop_notifier.h"
#include "app/ui/main_dialog.h"
#include "app/ui/qt_text.h"

namespace lumo {

CallNotifier::CallNotifier(CMainDlg& window)
    : QObject(&window), window_(window), desktop_(std::make_unique<DesktopNotifier>()) {
  window.SetCallEventHandler(this);
}

// The window of incoming calls has no parent: it goes with the main window.
CallNotifier::~CallNotifier() {
  // Nothing happens if no window is open, as deleting a null pointer is allowed.
  delete CCallNotifyDlg::Instance();
}

void CallNotifier::SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier) {
  desktop_ = std::move(notifier);
}

std::string CallNotifier::Line(bool incoming, const std::string& caller) const {
  CSettings& settings = window_.Objects().Settings();
  CallNotificationText::Names names{settings.IntGvName, settings.IntSurname};
  AddressTable& table = window_.Objects().Addresses();
  return CallNotificationText::Line(
      incoming ? CallNotificationText::Kind::kIncoming : CallNotificationText::Kind::kWaiting,
      caller, settings.Flags & kFlagShowCallerName, names,
      [&table](const std::string& digits) { return NameFromAddressBook(table, digits); });
}

void CallNotifier::Tell(int extension, const std::string& line) {
  CSettings& settings = window_.Objects().Settings();
  // The report gets its entry whatever the two display settings say; Clear does not take it back.
  window_.Objects().StatusReport().AddEntry(line, extension);
  if (settings.Flags & kFlagNotificationWindow) {
    CCallNotifyDlg::ShowCallNotification(extension, FromStd(line));
  }
  if (settings.DesktopNotification && desktop_) {
    desktop_->Show(extension, Text(StringId::kCallNotificationTitle), FromStd(line));
  }
}

void CallNotifier::Clear(int extension) {
  if (window_.Objects().Settings().Flags & kFlagNotificationWindow) {
    CCallNotifyDlg::ShowCallNotification(extension, QString());
  }
  // Does not ask for the DesktopNotification setting, so a notification still showing is closed
  // even if the setting was switched off meanwhile.
  if (desktop_) desktop_->Close(extension);
}

void CallNotifier::OnIncomingCall(int extension, const std::optional<std::string>& caller) {
  if (!(window_.Objects().Settings().Flags & kFlagCallNotification) || extension < 0 ||
      extension > 3)
    return;
  // A present but empty string still counts as a call; only a missing value clears the line.
  if (caller) {
    Tell(extension, Line(true, *caller));
  } else {
    Clear(extension);
  }
}

void CallNotifier::OnCallWaiting(int extension, const std::optional<std::string>& caller) {
  if (!(window_.Objects().Settings().Flags & kFlagCallNotification) || extension < 0 ||
      extension > 3)
    return;
  if (caller) {
    // Uses the same line of the extension as an incoming call, so it replaces the text shown
    // there.
    Tell(extension, Line(false, *caller));
  } else {
    Clear(extension);
  }
}

}  // namespace lumo
