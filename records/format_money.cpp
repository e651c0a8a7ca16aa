/*
 * Formats amounts through std::to_chars, which ignores the locale, so separator and symbol come
 * only from the MonetaryFormat.
 */
#include "records/format_money.h"

#include <charconv>

namespace lumo {

std::string FormatMoney(double amount, const MonetaryFormat& format) {
  char digits[400];  // the largest double has 309 integer digits
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2);
  std::string text(digits, r.ptr);
  // Padding comes before the separator is replaced, so the point counts as one character: 1.5
  // becomes two blanks and 1.50.
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  if (std::string::size_type point = text.find('.'); point != std::string::npos) {
    text.replace(point, 1, format.decimalSeparator);
  }
  text += ' ';
  text += format.currencySymbol;
  return text;
}

std::string FormatMoney(double amount) {
  return FormatMoney(amount, MonetaryFormat::Current());
}

}  // namespace lumo
