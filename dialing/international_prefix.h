#pragma once

#include <string>
#include <string_view>

namespace lumo {

// The digits that replace a leading '+' when dialing: "00" where the locale's
// international country code is 49, otherwise empty (the '+' is dropped).
std::string InternationalPrefixForCountryCode(std::string_view countryCode);

// The international prefix of a named locale (LC_TELEPHONE), empty when the locale
// is not installed. An empty name means the locale the environment selects.
std::string InternationalPrefixOfLocale(const char* localeName);

// The prefix of the system's default locale, determined once from the environment
// (LC_ALL, LC_TELEPHONE, LANG), independent of the process's current setlocale().
const std::string& SystemInternationalPrefix();

}  // namespace lumo
