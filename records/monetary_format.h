#pragma once

#include <locale.h>

#include <string>

namespace lumo {

// The locale's way of writing money: the first character of the monetary
// decimal separator and the currency symbol (at most 8 characters), both
// UTF-8. The desktop program sets the process locale from the environment.
struct MonetaryFormat {
  std::string decimalSeparator = ".";
  std::string currencySymbol;

  // The process's (or the calling thread's) current LC_MONETARY.
  static MonetaryFormat Current();
  // A locale made with newlocale; nothing else changes.
  static MonetaryFormat FromLocale(locale_t locale);
};

}  // namespace lumo
