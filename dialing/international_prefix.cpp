/*
 * Derives the international dialling prefix from the country code in a locale's telephone data; a
 * code other than 49 gives an empty string.
 */
#include "dialing/international_prefix.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>

namespace lumo {

namespace {
constexpr int kCountryCodeWithZeroZero = 49;
}

std::string InternationalPrefixForCountryCode(std::string_view countryCode) {
  int code = 0;
  auto [ptr, ec] =
      std::from_chars(countryCode.data(), countryCode.data() + countryCode.size(), code);
  // The whole text must be a number: "49x" parses as 49 but stops before the 'x' and is refused.
  if (ec != std::errc() || ptr != countryCode.data() + countryCode.size()) return std::string();
  return code == kCountryCodeWithZeroZero ? "00" : std::string();
}

std::string InternationalPrefixOfLocale(const char* localeName) {
  locale_t locale = newlocale(LC_TELEPHONE_MASK, localeName ? localeName : "", locale_t(0));
  if (locale == locale_t(0)) return std::string();
  const char* code = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale);
  // Must come before freelocale, because code points into the locale's data.
  std::string prefix = InternationalPrefixForCountryCode(code ? code : "");
  freelocale(locale);
  return prefix;
}

const std::string& SystemInternationalPrefix() {
  // Worked out on the first call and kept, so a later change of the locale settings has no effect.
  static const std::string prefix = InternationalPrefixOfLocale("");
  return prefix;
}

}  // namespace lumo
