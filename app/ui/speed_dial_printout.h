#pragma once

#include <QString>
#include <ctime>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace lumo {

class AddressTable;
class SpeedDialDirectory;

// The list of the 40 speed dials on paper: a title, the columns "MA",
// "Número", "Nombre" and "Dirección", one row per slot ("---" for an empty
// one) over as many pages as they need, and on every page its number, the
// program's rights line and the time of the printout. Positions are given
// in tenths of a millimetre from the top left corner of the printable area.
class SpeedDialPrintout {
 public:
  struct Row {
    QString code, number, name, address;
  };

  SpeedDialPrintout(AddressTable& table, const SpeedDialDirectory& directory);

  // The rows of slots 0..39: for a slot whose number belongs to an address
  // (FindNumber), that address's telephone number as entered, its
  // designation and its address; else the slot's digits.
  std::vector<Row> Rows() const;
  // Prints every page on the device (a QPrinter: its job is named by the
  // caller). False when the device refuses to begin, a page or the end.
  bool Print(QPagedPaintDevice& device, std::time_t now) const;

 private:
  AddressTable& table_;
  const SpeedDialDirectory& directory_;
};

}  // namespace lumo
