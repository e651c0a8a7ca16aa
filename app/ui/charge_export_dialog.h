#pragma once

#include <QDialog>
#include <functional>

#include "records/charge_export.h"

class QLineEdit;
class QRadioButton;

namespace lumo {

// The export dialog of the charge overview (template 418): the file to
// write, the separator of the program's own text file (tab on every opening)
// and the profile: that text file, or CSV for spreadsheets (RFC 4180, UTF-8
// with an optional byte order mark, ISO 8601 dates).
class ChargeExportDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 418;
  static constexpr int kFileEdit = 1600;
  static constexpr int kBrowseButton = 1601;
  static constexpr int kComma = 1743;
  static constexpr int kSemicolon = 1744;
  static constexpr int kTab = 1745;
  static constexpr int kOther = 1746;
  static constexpr int kOtherEdit = 1747;
  static constexpr int kTextProfile = 1761;
  static constexpr int kCsvProfile = 1762;
  static constexpr int kByteOrderMark = 1763;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  // The path of a file name as the settings keep it ("C:\Importes.txt" lies
  // in the folder of drive C:), for the browse dialog.
  using LocalPath = std::function<QString(const QString&)>;

  ChargeExportDialog(const QString& fileName, LocalPath localPath, QWidget* parent);

  // After OK: the file name of 1600 and the chosen format.
  QString FileName() const;
  ChargeExportFormat Format() const;

  template <typename T = QWidget>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id));
  }

 private:
  void CreateControls();
  void Browse();
  void EnableProfileControls();
  QString Separator() const;

  LocalPath localPath_;
};

}  // namespace lumo
