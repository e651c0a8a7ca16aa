#pragma once

#include <string>
#include <vector>

namespace lumo {

class AddressRecord;
class AddressTable;
class SpeedDialDirectory;

// One row of the main window's address list: an address that has a
// telephone number, or a speed dial slot whose number belongs to no shown
// address. Holds what the list shows and what its sort compares, so that
// showing and sorting never read the table again.
struct AddressListRow {
  // The record number (1 and up), or -(slot + 1) for a speed dial row.
  long itemData = 0;
  std::string text;    // column 0: the designation, or "Marcación abreviada 57"
  std::string number;  // column 1: the telephone, or the directory's number
  int speedDial = -1;  // column 2: 50..89, or -1 for none
  bool deleted = false;
  // Column 0's sort key: the designation, or "Marcación abreviada #57".
  std::string sortText;
  // Column 1's sort key: the number reduced to its digits.
  std::string digits;

  bool IsSpeedDialRow() const { return itemData < 0; }
  int Slot() const { return speedDial < 0 ? -1 : speedDial - 50; }
  // 0 plain, 1 delete mark, 2 speed dial, 3 delete mark and speed dial (and
  // every speed dial row).
  int Image() const;
};

// The rows the address list is built from and the comparison its column
// headers sort with.
class AddressListRows {
 public:
  // The sort of the rows as the list adds them: by their shown text.
  static constexpr int kAddedOrder = -1;
  // The sort key of column 2 for a row without a speed dial.
  static constexpr int kNoSpeedDialKey = 99;

  // Every address with a telephone number, in designation order, then a row
  // for every used slot that no address showed.
  static std::vector<AddressListRow> Build(AddressTable& table,
                                           const SpeedDialDirectory& directory);
  static AddressListRow ForAddress(long recno, const AddressRecord& record, bool deleted,
                                   const SpeedDialDirectory& directory);
  static AddressListRow ForSpeedDial(int slot, const SpeedDialDirectory& directory);

  // Ascending by the column: 0 the sort texts byte by byte; 1 the digits
  // (digit strings order the same under the locale's collation as byte by
  // byte, so the bytes are compared); 2 the speed dial numbers as integers,
  // 99 for none; kAddedOrder the shown texts without regard to case; any
  // other column: equal. Negative, zero or positive.
  static int Compare(const AddressListRow& a, const AddressListRow& b, int column);
};

}  // namespace lumo
