#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <array>

namespace lumo {

// Notifications of the desktop (the freedesktop.org notification service
// on the session bus, org.freedesktop.Notifications): one per extension,
// replaced by the next line of the same extension and closed when its call
// ends. The calls are sent without waiting for their answers, so a slow or
// missing service holds nothing up; without a bus nothing is sent.
class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);

  void Show(int extension, const QString& summary, const QString& body);
  void Close(int extension);

 private:
  QDBusConnection bus_;
  // The service's id of each extension's notification, 0 for none.
  std::array<uint, 4> ids_{};
  // A close asked for before the service gave the id.
  std::array<bool, 4> closeWhenKnown_{};
};

}  // namespace lumo
