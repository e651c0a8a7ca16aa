#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace lumo {

// One running program per user and display. The first instance holds a lock
// file and listens on a local socket; a second start on the same display
// finds the lock taken, asks the first instance to come to the front through
// the socket, and ends without touching the settings or the port. Another
// login of the same user on another display (or a remote one) runs its own.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // name distinguishes programs (the demo has its own); folder holds the lock
  // and the socket (empty: the user's runtime folder, else the temp folder);
  // display names the screen the windows go to.
  explicit SingleInstance(const QString& name, const QString& folder = QString(),
                          const QString& display = CurrentDisplay());

  // The display of this process's windows: the Wayland or X display it
  // talks to, else the platform's name (offscreen).
  static QString CurrentDisplay();
  ~SingleInstance() override;

  // True when this is the first instance; it then listens for activations.
  bool Claim();
  // Asks the running instance to come to the front, and to dial the link
  // when one is given; true when it was told. The link goes over as data
  // (percent-encoded, one line): the running instance checks it itself.
  bool ActivateRunningInstance(int timeoutMs = 3000, const QString& dialLink = QString());

  QString SocketPath() const { return socketPath_; }

 signals:
  void ActivationRequested();
  // A second start was given this link (tel:, callto:), still unchecked.
  void DialLinkRequested(const QString& link);

 private:
  void OnConnection();
  void OnRequestLine(const QByteArray& line);

  QString socketPath_;
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace lumo
