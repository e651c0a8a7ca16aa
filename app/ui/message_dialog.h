#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <optional>

#include "resources/string_ids.h"
#include "ui_port/message_codes.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace lumo {

// The program's message dialog (template 402): a short text painted large in
// the colour of its tone with a shadow, the explanation in a framed box, and
// up to three answer buttons. exec() returns the MessageResult; the close box
// gives MessageResult::kCancel in every button set.
class CMessageDlg : public QDialog {
  Q_OBJECT

 public:
  // The message's short text and its explanation.
  CMessageDlg(MessageId message, Tone tone, ButtonSet buttons, QWidget* parent = nullptr);
  // Texts given directly.
  CMessageDlg(const QString& text, const QString& explanation, Tone tone, ButtonSet buttons,
              QWidget* parent = nullptr);

  static QColor ToneColour(Tone tone);

  const QString& ShortText() const { return text_; }
  // The message shown; none for texts given directly.
  std::optional<MessageId> Message() const { return message_; }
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
  void FitExplanation(QScrollArea& frame, QLabel& explanation);
  void AddAnswer(int buttonId, StringId caption, MessageResult result);

  QString text_;
  std::optional<MessageId> message_;
  Tone tone_;
  ButtonSet buttons_;
  QColor colour_;
  QLabel* textRect_ = nullptr;  // 1700, not visible: where the short text is painted
};

}  // namespace lumo
