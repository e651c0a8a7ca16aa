/*
 * Turns the C library's monetary settings into a MonetaryFormat, cutting both texts at whole UTF-8
 * characters so that a multi-byte symbol is not split.
 */
#include "records/monetary_format.h"

#include <langinfo.h>

#include <string_view>

namespace lumo {

namespace {

constexpr std::size_t kMaxSymbolCharacters = 8;

// The lead byte gives the character's length: 0xE2, the first byte of the euro sign, gives 3. A
// stray continuation byte (0x80..0xBF) counts as 1, so the walk still moves on.
std::size_t Utf8Length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The first n UTF-8 characters of the text.
std::string FirstCharacters(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < n && pos < text.size(); ++chars) {
    pos += Utf8Length(static_cast<unsigned char>(text[pos]));
  }
  // A last character that is cut short takes pos past the end; the copy then stops at the end of
  // the text.
  return std::string(text.substr(0, std::min(pos, text.size())));
}

MonetaryFormat Make(const char* separator, const char* symbol) {
  MonetaryFormat format;
  // Without a monetary separator (the C locale) the point stays.
  if (separator != nullptr && *separator != '\0')
    format.decimalSeparator = FirstCharacters(separator, 1);
  if (symbol != nullptr) format.currencySymbol = FirstCharacters(symbol, kMaxSymbolCharacters);
  return format;
}

}  // namespace

MonetaryFormat MonetaryFormat::Current() {
  return Make(nl_langinfo(MON_DECIMAL_POINT), nl_langinfo(CURRENCY_SYMBOL));
}

MonetaryFormat MonetaryFormat::FromLocale(locale_t locale) {
  return Make(nl_langinfo_l(MON_DECIMAL_POINT, locale), nl_langinfo_l(CURRENCY_SYMBOL, locale));
}

}  // namespace lumo
