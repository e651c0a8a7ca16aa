#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace lumo {

// The modeless progress window (template 416): icon 26, the text line 1721
// and the bar 1602 (0..100). It has no close box; Escape closes it.
class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CProgressDlg(QWidget* parent = nullptr);

  void SetProgress(const QString& text, int percent);
  QString CurrentText() const;
  int CurrentPercent() const;
  // Escape ended the window: it is deleted later and must not be shown again.
  bool Ended() const { return ended_; }

 public slots:
  void reject() override;

 private:
  QLabel* line_;
  QProgressBar* bar_;
  bool ended_ = false;
};

}  // namespace lumo
