#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace lumo {

// String ids of the charge list, its export and its printout.
enum ChargeTextId : int {
  kChargeExportHeader = 22078,  // the seven heads of the export, tab-separated
  kChargeDateHead = 22199,
  kChargeTimeFormat = 22204,  // strftime format of a call's start
  kChargeVariousText = 22207,
  kChargeCountersUnavailable = 22208,
  kChargeJanuary = 22209,  // 22209..22220: the months' names
  kChargeNoStatistics = 22221,
  kChargePrintTitle = 30737,
  kChargePrintPage = 30738,
  kChargePrintState = 30739,
  kChargePrintStartHead = 30740,  // 30740..30746: the printout's column heads
  kChargeExtensionHead = 30741,
  kChargeTotalText = 30747,
  kChargeCallCountText = 30748,
  kChargeFillProgress = 30777,
  kChargeExportProgress = 30779,
  kChargePrintProgress = 30791,
  kChargeRightsLine = 30796,
};

// The local time by a strftime format.
std::string FormatLocalTime(std::time_t time, const std::string& format);
// A call's start as the charge list shows it (string 22204).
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
