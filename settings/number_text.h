#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

// Numbers in settings texts, read and written the same way whatever the
// process locale says (the desktop program switches the C library to the
// user's locale, which would give a decimal comma under es_ES).

// The leading whole number of a text, as the C library's atoi reads it: blanks
// skipped, an optional sign, decimal digits; 0 when the text does not start
// with a number. Values beyond the 32-bit range saturate.
std::int32_t LeadingInteger(std::string_view text);

// The leading decimal number of a text: blanks skipped, an optional sign,
// digits with an optional decimal point and fraction, an optional exponent;
// 0 when the text does not start with a number. Overflow gives an infinity.
double LeadingDecimal(std::string_view text);

// The unit price as the preferences page shows it: "%2.3f" with the decimal
// point replaced by the first character of the monetary decimal separator
// (UTF-8; an empty separator keeps the point).
std::string FormatPriceText(float price, std::string_view monetaryDecimalSeparator);

// The inverse: each occurrence of the separator's first character becomes a
// point, then the leading decimal number is taken.
float ParsePriceText(std::string_view text, std::string_view monetaryDecimalSeparator);

}  // namespace lumo
