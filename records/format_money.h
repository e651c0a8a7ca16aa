#pragma once

#include <string>

#include "records/monetary_format.h"

namespace lumo {

// An amount as the charge list shows it: "%6.2f" (six characters wide, two
// decimals, independent of LC_NUMERIC) with the monetary decimal separator
// in place of the point, then a blank and the currency symbol.
std::string FormatMoney(double amount, const MonetaryFormat& format);
// The same with the current locale's format.
std::string FormatMoney(double amount);

}  // namespace lumo
