#include "app/ui/single_instance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace lumo {

namespace {

constexpr char kActivate[] = "activate\n";

QString DefaultFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
  const QString base = folder.isEmpty() ? DefaultFolder() : folder;
  // Per user: the runtime folder is the user's own; in the temp folder the
  // user id keeps users apart.
  const QString file = QStringLiteral("%1-%2").arg(name).arg(getuid());
  socketPath_ = QDir(base).filePath(file + QStringLiteral(".sock"));
  lockPath_ = QDir(base).filePath(file + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::Claim() {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // only a lock whose process is gone is stale
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  QLocalServer::removeServer(socketPath_);  // left over by a crashed instance
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  server_->listen(socketPath_);
  return true;
}

bool SingleInstance::ActivateRunningInstance(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The first instance may still be starting: its socket comes a moment
  // after its lock.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(kActivate);
      bool sent = socket.waitForBytesWritten(
          static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(20);
  }
  return false;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->readAll().contains("activate")) emit ActivationRequested();
      socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace lumo
