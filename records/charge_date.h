#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace lumo {

// The DATUM text of a call: "%d/%m/%Y %H/%M" of the local time (two digits
// each, a four-digit year), 16 characters; seconds are not kept.
std::string FormatChargeDate(std::time_t time);
inline constexpr std::size_t kChargeDateLength = 16;
// The same text into out (kChargeDateLength characters), without allocating.
void WriteChargeDate(std::time_t time, char* out);

// Reads the decimal numbers at offsets 0 (day), 3 (month), 6 (year),
// 11 (hour) and 14 (minute) as a local time with 0 seconds, daylight saving
// decided by the system, as mktime does. A part that holds no number counts
// as 0. A minute that occurs twice (when the clocks are put back) is the
// first of the two, which is what mktime gives after any earlier minute;
// mktime's own choice there depends on the call before.
std::time_t ParseChargeDate(std::string_view text);

}  // namespace lumo
