// libFuzzer target: the unit price as the user types it. The first byte picks
// the locale's monetary decimal separator, the rest is the text. Parsing gives
// a number; a price in the range the page shows comes back from its own text
// to within the three decimals shown, and every price reaches the registry's
// whole number of 0.0001 units without overflow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/number_text.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kSeparators[] = {",", ".", "", "\xD9\xAB", "'", ",,"};
  const std::string_view separator = kSeparators[data[0] % std::size(kSeparators)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  lumo::LeadingInteger(text);
  lumo::LeadingDecimal(text);
  const float price = lumo::ParsePriceText(text, separator);
  const float stored =
      lumo::CSettings::ChargeUnitFromRegistry(lumo::CSettings::ChargeUnitToRegistry(price));
  if (std::isnan(stored)) std::abort();
  if (std::isfinite(price) && std::fabs(price) < 1e6f) {
    const float shown = lumo::ParsePriceText(lumo::FormatPriceText(price, separator), separator);
    if (std::fabs(shown - price) > 0.0005f + std::fabs(price) * 1e-6f) std::abort();
  }
  return 0;
}
