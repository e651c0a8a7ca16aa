#pragma once

#include <QDialog>

namespace lumo {

// The question when the chosen speed dial number is taken (template 417):
// the given text (the number, its present and its new telephone number) and
// three choices. Every end (OK, Escape, the close box) gives the marked
// choice: 1 the next free slot, 2 overwrite, 3 choose another number; 0 when
// none is marked.
class SpeedDialInUseDialog : public QDialog {
  Q_OBJECT

 public:
  enum Choice : int { kNone = 0, kNextFree = 1, kOverwrite = 2, kChooseAnother = 3 };
  static constexpr int kTemplateId = 417;
  static constexpr int kDataText = 1721;
  static constexpr int kNextFreeRadio = 1760;
  static constexpr int kOverwriteRadio = 1761;
  static constexpr int kChooseAnotherRadio = 1762;

  SpeedDialInUseDialog(const QString& data, QWidget* parent = nullptr);

  // The marked choice.
  int MarkedChoice() const;

 public slots:
  void accept() override;
  void reject() override;
};

}  // namespace lumo
