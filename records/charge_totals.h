#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "records/monetary_format.h"

namespace lumo {

// The three columns of the charge overview's totals area (units, price,
// duration), six lines each: extensions 1 to 4, an empty line, the total.
struct ChargeTotalsText {
  std::string units;
  std::string price;
  std::string duration;
  bool operator==(const ChargeTotalsText&) const = default;
};

// From the device's unit counters and the stored calls' durations per
// extension and over all calls. Without counters every column shows the
// "no disponible" text.
ChargeTotalsText FormatChargeTotals(const std::optional<std::array<std::uint32_t, 4>>& counters,
                                    const std::array<std::uint64_t, 4>& durations,
                                    std::uint64_t allDuration, float unitPrice,
                                    const MonetaryFormat& money = MonetaryFormat::Current());

// Units and their prices for given unit values (the statistics' selected
// months); the duration column stays empty.
ChargeTotalsText FormatUnitTotals(const std::array<std::uint64_t, 4>& units, float unitPrice,
                                  const MonetaryFormat& money = MonetaryFormat::Current());

}  // namespace lumo
