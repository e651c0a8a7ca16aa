#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace lumo {

// One running program per user. The first instance holds a lock file and
// listens on a local socket; a second start finds the lock taken, asks the
// first instance to come to the front through the socket, and ends without
// touching the settings or the port.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // name distinguishes programs (the demo has its own); folder holds the lock
  // and the socket (empty: the user's runtime folder, else the temp folder).
  explicit SingleInstance(const QString& name, const QString& folder = QString());
  ~SingleInstance() override;

  // True when this is the first instance; it then listens for activations.
  bool Claim();
  // Asks the running instance to come to the front; true when it was told.
  bool ActivateRunningInstance(int timeoutMs = 3000);

  QString SocketPath() const { return socketPath_; }

 signals:
  void ActivationRequested();

 private:
  void OnConnection();

  QString socketPath_;
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace lumo
