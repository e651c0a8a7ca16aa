#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "addressbook/address_record.h"

namespace lumo {

class SpeedDialDirectory;

// One address entered or changed (template 403), with the choice whether its
// telephone number is kept in the telephone system's speed dial memory and
// under which number (50..89). Checks the input on OK, asks with the speed
// dial clash dialog when the chosen number is taken, and writes the record
// and the chosen slot (-1 for none) back only on OK; the caller stores them.
// The directory is only read.
class AddressDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 403;
  // The edits of record slots 0..10 (designation .. comment), in slot order.
  static constexpr int kFirstEdit = 1120;
  static constexpr int kComment = 1130;
  static constexpr int kTransferNumber = 1131;
  static constexpr int kUser = 1132;
  static constexpr int kPassword = 1133;
  static constexpr int kVexio = 1134;
  static constexpr int kEurofile = 1135;
  static constexpr int kTerminalNumber = 1136;
  static constexpr int kTerminalMode = 1137;
  static constexpr int kSpeedDialBox = 1139;
  static constexpr int kSpeedDialNumber = 1140;
  static constexpr int kSpeedDialArrows = 1141;

  // slot: the slot (0..39) the address has now, or -1; on OK the slot chosen
  // or -1. terminalModes: the names the terminal mode list offers.
  AddressDialog(AddressRecord& record, const SpeedDialDirectory& directory, int& slot,
                const std::vector<std::string>& terminalModes, QWidget* parent = nullptr);

  // The arrows: the nearest free slot above (up) or below (down) the number
  // shown; it stays when there is none.
  void StepUp();
  void StepDown();

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRecord();
  void TakeRecord();
  void EnableSpeedDial();
  int ShownSlot() const;
  void ShowSlot(int slot);
  QString EditText(int id) const;
  // The slot to store, or -2 to stay in the dialog.
  int ChosenSlot(const std::string& telephone);

  AddressRecord& record_;
  const SpeedDialDirectory& directory_;
  int& slot_;
  const int openedSlot_;
};

}  // namespace lumo
