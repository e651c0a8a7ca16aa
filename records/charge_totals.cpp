/*
 * Lays out the totals as newline-separated columns whose lines match up by extension. Both public
 * functions fill units and prices through AddUnitsAndPrices; only FormatChargeTotals adds
 * durations, and it needs counters to show any figures.
 */
#include "records/charge_totals.h"

#include "records/charge_texts.h"
#include "records/format_money.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

double Amount(std::uint64_t units, float unitPrice) {
  return static_cast<double>(units) * static_cast<double>(unitPrice);
}

void AddUnitsAndPrices(ChargeTotalsText& text, const std::array<std::uint64_t, 4>& units,
                       float unitPrice, const MonetaryFormat& money) {
  std::uint64_t unitSum = 0;
  double amountSum = 0;
  for (std::uint64_t value : units) {
    text.units += std::to_string(value) + "\n";
    text.price += FormatMoney(Amount(value, unitPrice), money) + "\n";
    unitSum += value;
    // The unrounded amounts are added, so the total can differ from the sum of the printed lines:
    // four units at 0.126 print as 0.13 each but total 0.50.
    amountSum += Amount(value, unitPrice);
  }
  text.units += "\n" + std::to_string(unitSum);
  text.price += "\n" + FormatMoney(amountSum, money);
}

}  // namespace

ChargeTotalsText FormatChargeTotals(const std::optional<std::array<std::uint32_t, 4>>& counters,
                                    const std::array<std::uint64_t, 4>& durations,
                                    std::uint64_t allDuration, float unitPrice,
                                    const MonetaryFormat& money) {
  ChargeTotalsText text;
  if (!counters) {
    const std::string unavailable = LoadString(StringId::kChargeCountersUnavailable);
    return {unavailable, unavailable, unavailable};
  }
  std::array<std::uint64_t, 4> units{};
  // Widened to 64 bits, so adding four full 32-bit counters cannot overflow.
  for (std::size_t e = 0; e < units.size(); ++e) units[e] = (*counters)[e];
  AddUnitsAndPrices(text, units, unitPrice, money);
  for (std::uint64_t seconds : durations) text.duration += FormatChargeDuration(seconds) + "\n";
  // The caller supplies this total; it is not summed from the four lines and can differ from them.
  text.duration += "\n" + FormatChargeDuration(allDuration);
  return text;
}

ChargeTotalsText FormatUnitTotals(const std::array<std::uint64_t, 4>& units, float unitPrice,
                                  const MonetaryFormat& money) {
  ChargeTotalsText text;
  AddUnitsAndPrices(text, units, unitPrice, money);
  return text;
}

}  // namespace lumo
