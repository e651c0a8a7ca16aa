/*
 * Sends notifications over D-Bus without waiting and remembers, per extension, the id the service
 * answers with. Show passes the remembered id along so that the new text replaces the old, and
 * Close needs it to name what to close. A Close that comes before the id is known leaves a mark,
 * which the answer to Show then carries out.
 */
#include "app/ui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace lumo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kServerDefaultTimeout = -1;

QDBusMessage Call(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifier::Show(int extension, const QString& summary, const QString& body) {
  // Extensions count from 0 to 3 here, as they index the arrays.
  if (extension < 0 || extension > 3 || !bus_.isConnected()) return;
  const auto e = static_cast<std::size_t>(extension);
  // Withdraws a close still waiting for an id; otherwise the answer to this call would close the
  // new text at once.
  closeWhenKnown_[e] = false;
  QDBusMessage notify = Call(QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("lumo-config"));
  // An id of 0 asks the service for a new notification.
  notify << QStringLiteral("Lumo Config") << ids_[e] << QStringLiteral("call-start") << summary
         << body << QStringList() << hints << kServerDefaultTimeout;
  // As a child of this object the watcher is deleted with it, so no answer reaches a destroyed
  // notifier.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, e](QDBusPendingCallWatcher* call) {
            QDBusPendingReply<uint> reply = *call;
            call->deleteLater();
            // A failed call leaves the remembered id as it was.
            if (reply.isError()) return;
            ids_[e] = reply.value();
            if (closeWhenKnown_[e]) Close(static_cast<int>(e));
          });
}

void DesktopNotifier::Close(int extension) {
  if (extension < 0 || extension > 3 || !bus_.isConnected()) return;
  const auto e = static_cast<std::size_t>(extension);
  // Also the case when nothing was shown; the mark then stays until the next Show clears it.
  if (ids_[e] == 0) {
    closeWhenKnown_[e] = true;
    return;
  }
  QDBusMessage close = Call(QStringLiteral("CloseNotification"));
  close << ids_[e];
  bus_.asyncCall(close);
  // Forgotten at once, so the next Show starts a new notification.
  ids_[e] = 0;
  closeWhenKnown_[e] = false;
}

}  // namespace lumo
