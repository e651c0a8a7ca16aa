#pragma once

#include <ctime>

#include "records/charge_report.h"
#include "records/monetary_format.h"

class QPrinter;

namespace lumo {

// Prints the charge list on a printer (or into a PDF file through QPrinter):
// the pages of ChargePrintLayout, whose 0.1 mm are scaled to the printer's
// resolution within its printable area, with Arial in the layout's sizes.
class ChargePrinter {
 public:
  // false when the printer could not be started or a page failed.
  static bool Print(QPrinter& printer, const ChargeReport& report, std::time_t now,
                    const MonetaryFormat& money = MonetaryFormat::Current());
};

}  // namespace lumo
