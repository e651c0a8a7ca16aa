#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "resources/string_ids.h"

namespace lumo {

// The heads of the printout's columns, in their order: start, extension,
// number, name, duration, units, price (lumo-cli's text shows the date first
// and the other six).
inline constexpr std::array<StringId, 7> kChargeColumnHeads = {
    StringId::kChargeHeadStart, StringId::kChargeHeadExtension, StringId::kChargeHeadNumber,
    StringId::kChargeHeadName,  StringId::kChargeHeadDuration,  StringId::kChargeHeadUnits,
    StringId::kChargeHeadPrice,
};

// The name of a month 1..12 (empty outside).
std::string MonthName(int month);

// The local time by a strftime format.
std::string FormatLocalTime(std::time_t time, const std::string& format);
// A call's start as the charge list shows it (kChargeTimeFormat).
std::string FormatChargeTime(std::time_t time);
// "YYYY-MM-DDTHH:MM:SS" of the local time (ISO 8601, no zone).
std::string FormatIsoTime(std::time_t time);
// "%02d:%02d:%02d": hours, minutes, seconds; the hours take more digits when needed.
std::string FormatChargeDuration(std::uint64_t seconds);
// The text with its first "%d" replaced by the number.
std::string WithNumber(std::string_view text, long long number);
// The first UTF-8 character of the text (empty for an empty text).
std::string FirstCharacter(std::string_view text);

}  // namespace lumo
