#pragma once

#include <QDialog>

namespace lumo {

// The about box (template 401): the program name, version, serial number,
// the telephone system's firmware (from the main window's live settings when
// the main window is the parent) and notice lines, the OK button, and bitmaps 102 and 103 painted
// unscaled at the places of the invisible placeholders 1050 and 1103.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumo
