#pragma once

#include <QDialog>

namespace lumo {

// Asks for the designation to look for (template 404); its first letters
// are enough.
class AddressSearchDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 404;
  static constexpr int kText = 1123;

  explicit AddressSearchDialog(QWidget* parent = nullptr);
  QString SearchText() const;
};

}  // namespace lumo
