#pragma once

#include <QDialog>
#include <QPointer>

namespace lumo {

// The window of incoming calls (template 414): one line per extension, shown
// on top of the other windows while at least one line is not empty, and gone
// when the last one empties. It never takes the keyboard from the window the
// user types in: it shows without being activated and takes no focus; should
// the desktop activate it all the same, the window that was active before
// gets the keyboard back when it closes. At most one exists, without a parent.
class CCallNotifyDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 414;
  static constexpr int kFirstLine = 1721;  // the lines of extensions 1..4, to 1724
  static constexpr int kClose = 2;

  // The only way in: puts the text into the extension's line (0..3; other
  // indexes do nothing). An empty text removes the line; with the last one
  // the window goes.
  static void ShowCallNotification(int extension, const QString& text);
  // The window while it exists.
  static CCallNotifyDlg* Instance();

  QString Line(int extension) const;

 public slots:
  // The close button: every line empties and the window goes.
  void reject() override;

 private:
  CCallNotifyDlg();
  void SetLine(int extension, const QString& text);
  bool AllEmpty() const;

  // The window that was active before this one was last shown.
  QPointer<QWidget> previous_;
};

}  // namespace lumo
