#include "app/ui/single_instance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <memory>

namespace lumo {

namespace {

constexpr char kActivate[] = "activate";
constexpr char kDialLink[] = "link ";
// A request is a line or two; a peer that sends more is not listened to.
constexpr qint64 kMostRequestBytes = 4096;

// A display name as part of a file name: ":0" becomes "_0".
QString FileNamePart(const QString& text) {
  QString part;
  for (QChar c : text) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                       c == QLatin1Char('-');
    part += plain ? c : QLatin1Char('_');
  }
  return part.isEmpty() ? QStringLiteral("none") : part;
}

QString DefaultFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}

}  // namespace

QString SingleInstance::CurrentDisplay() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("wayland")) return qEnvironmentVariable("WAYLAND_DISPLAY");
  if (platform == QLatin1String("xcb")) return qEnvironmentVariable("DISPLAY");
  return platform;
}

SingleInstance::SingleInstance(const QString& name, const QString& folder, const QString& display) {
  const QString base = folder.isEmpty() ? DefaultFolder() : folder;
  // Per user and display: the user id keeps users apart in the shared temp
  // folder, the display keeps apart the logins of one user (the runtime
  // folder too is shared by every session of the user).
  const QString file =
      QStringLiteral("%1-%2-%3").arg(name).arg(getuid()).arg(FileNamePart(display));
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

bool SingleInstance::ActivateRunningInstance(int timeoutMs, const QString& dialLink) {
  QByteArray request = QByteArray(kActivate) + '\n';
  if (!dialLink.isEmpty()) {
    request += QByteArray(kDialLink) + dialLink.toUtf8().toPercentEncoding() + '\n';
  }
  QDeadlineTimer deadline(timeoutMs);
  // The first instance may still be starting: its socket comes a moment
  // after its lock.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(request);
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
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      if (buffer->size() > kMostRequestBytes) {
        socket->abort();
        return;
      }
      qsizetype end;
      while ((end = buffer->indexOf('\n')) >= 0) {
        OnRequestLine(buffer->left(end));
        buffer->remove(0, end + 1);
      }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// The requests are taken after the socket's handler: a receiver that opens
// a modal dialog must not run nested in it (the socket may go meanwhile).
void SingleInstance::OnRequestLine(const QByteArray& line) {
  if (line == kActivate) {
    QMetaObject::invokeMethod(this, &SingleInstance::ActivationRequested, Qt::QueuedConnection);
  } else if (line.startsWith(kDialLink)) {
    const QString link = QString::fromUtf8(
        QByteArray::fromPercentEncoding(line.mid(qsizetype(sizeof kDialLink) - 1)));
    QMetaObject::invokeMethod(
        this, [this, link] { emit DialLinkRequested(link); }, Qt::QueuedConnection);
  }
}

}  // namespace lumo
