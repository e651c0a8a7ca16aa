#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace lumo {

class CMainDlg;

// Dials the number of a link (tel:, callto:) given on the command line or
// handed over by a second start. The link is taken once the main window runs
// and is free (no command busy, no other dialog open); a newer link replaces
// one still waiting. Only a plain number is taken from it: anything else is
// refused with MessageId::kDialLinkRefused and changes nothing. The number
// goes into the number field, its dial string is composed as the dial button
// does, and unless `AskBeforeLinkDial` is 0 the user is asked once
// (MessageId::kDialLinkQuestion) before the dial button's command runs.
class LinkDial : public QObject {
  Q_OBJECT

 public:
  explicit LinkDial(QObject* parent = nullptr);

  // The window the links dial from; nullptr while there is none.
  void SetMainWindow(CMainDlg* window);
  bool Waiting() const { return !pending_.isEmpty(); }

 public slots:
  void Request(const QString& link);

 private:
  bool WindowFree() const;
  void TakeWhenFree();
  void Dial(const QString& link);

  QPointer<CMainDlg> window_;
  QString pending_;
  QTimer retry_;
};

}  // namespace lumo
