#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include "resources/string_ids.h"

class QLabel;
class QPushButton;

namespace lumo {

// The program's message dialog (template 402): a short text painted large in
// the colour of its tone with a shadow, the explanation in a framed box, and
// up to three answer buttons. exec() returns the MessageResult; the close box
// gives kResultCancel in every button set.
class CMessageDlg : public QDialog {
  Q_OBJECT

 public:
  // id is the string id of the short text (its explanation at id + 1000).
  CMessageDlg(int id, int tone, int buttons, QWidget* parent = nullptr);
  // Texts given directly (id -1).
  CMessageDlg(const QString& text, const QString& explanation, int tone, int buttons,
              QWidget* parent = nullptr);

  static QColor ToneColour(int tone);

  const QString& ShortText() const { return text_; }
  // The string id of the short text; -1 for texts given directly.
  int Id() const { return stringId_; }
  int Tone() const { return tone_; }
  int ButtonSet() const { return buttons_; }
  QColor TextColour() const { return colour_; }
  QPushButton* Button(int id) const;

 public slots:
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Build(const QString& explanation);
  void SetUpButtons();
  void AddAnswer(int buttonId, StringId caption, int result);

  QString text_;
  int stringId_;
  int tone_;
  int buttons_;
  QColor colour_;
  QLabel* textRect_ = nullptr;  // 1700, not visible: where the short text is painted
};

}  // namespace lumo
