#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "records/monetary_format.h"

namespace lumo {

class AddressTable;
class ChargeTable;

// What the charge export and the printout list: the stored calls in time
// order, then the units without a stored call ("Varios") and the totals per
// extension.
struct ChargeReportLine {
  enum class Kind { kCall, kVarious, kTotal };
  Kind kind = Kind::kCall;
  // A call's start; for "Varios" and the device totals the time of the
  // report; none for totals over the stored calls.
  std::optional<std::time_t> start;
  int extension = 0;   // index 0..3; -1: all extensions (a total)
  std::string number;  // a call's number; the "Varios" and "Importe total" texts
  std::string name;    // a call's designation; a total's "%d Conversaciones registradas"
  std::optional<std::uint64_t> duration;  // calls, and totals over the stored calls
  std::int64_t units = 0;
  double amount = 0;  // units x unit price
};

struct ChargeReport {
  std::vector<ChargeReportLine> calls;
  std::vector<ChargeReportLine> various;
  std::vector<ChargeReportLine> totals;
};

struct ChargeReportOptions {
  enum class Totals {
    // The device's counters when they are known: a "Varios" line for every
    // extension whose counter differs from its stored units, and each
    // counter with the extension's number of calls; nothing otherwise.
    kDeviceCounters,
    // Calls, duration and units of the reported calls per extension, and a
    // line over all of them.
    kReportedCalls,
  };
  Totals totals = Totals::kDeviceCounters;
  std::time_t now = 0;
  // Calls that start before from or after to are left out.
  std::optional<std::time_t> from;
  std::optional<std::time_t> to;
};

// The seven texts of a line as the list shows them (start, extension,
// number, name, duration, units, price); a missing start, duration or
// extension (-1) gives an empty text.
std::vector<std::string> ChargeReportTexts(const ChargeReportLine& line,
                                           const MonetaryFormat& money);

// Reads the calls in ChronologicalOrder (its progress kSortingCharges included) and
// names them with one address book lookup per distinct number.
ChargeReport BuildChargeReport(ChargeTable& charges, AddressTable* addresses,
                               const ChargeReportOptions& options);

}  // namespace lumo
