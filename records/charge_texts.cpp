/*
 * Builds the display texts for calls: month names and the charge list's time format come from the
 * string table, the rest is composed here. FormatChargeTime and FormatIsoTime both go through
 * FormatLocalTime, so they share its time zone and its length limit. The only state kept between
 * calls is the format FormatChargeTime loads once.
 */
#include "records/charge_texts.h"

#include <algorithm>

#include "resources/string_table.h"

namespace lumo {

namespace {

void AppendTwoDigits(std::string& out, std::uint64_t value) {
  if (value < 10) out.push_back('0');
  out += std::to_string(value);
}

constexpr StringId kMonthNames[] = {
    StringId::kMonthJanuary, StringId::kMonthFebruary, StringId::kMonthMarch,
    StringId::kMonthApril,   StringId::kMonthMay,      StringId::kMonthJune,
    StringId::kMonthJuly,    StringId::kMonthAugust,   StringId::kMonthSeptember,
    StringId::kMonthOctober, StringId::kMonthNovember, StringId::kMonthDecember,
};

}  // namespace

std::string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return LoadString(kMonthNames[month - 1]);
}

std::string FormatLocalTime(std::time_t time, const std::string& format) {
  std::tm tm{};
  localtime_r(&time, &tm);
  char text[128];
  // strftime returns 0 when the result and its terminator exceed the buffer, so an overlong text
  // comes back empty, not cut.
  const std::size_t length = std::strftime(text, sizeof text, format.c_str(), &tm);
  return std::string(text, length);
}

std::string FormatChargeTime(std::time_t time) {
  // The format is read once: every row of the list is formatted with it.
  static const std::string format = LoadString(StringId::kChargeTimeFormat);
  return FormatLocalTime(time, format);
}

std::string FormatIsoTime(std::time_t time) {
  return FormatLocalTime(time, "%Y-%m-%dT%H:%M:%S");
}

std::string FormatChargeDuration(std::uint64_t seconds) {
  std::string out;
  // 3725 seconds give 01:02:05, and 360000 give 100:00:00.
  AppendTwoDigits(out, seconds / 3600);
  out.push_back(':');
  AppendTwoDigits(out, seconds / 60 % 60);
  out.push_back(':');
  AppendTwoDigits(out, seconds % 60);
  return out;
}

std::string WithNumber(std::string_view text, long long number) {
  std::string out(text);
  // A text without "%d" is returned unchanged.
  if (std::size_t at = out.find("%d"); at != std::string::npos) {
    out.replace(at, 2, std::to_string(number));
  }
  return out;
}

std::string FirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  const unsigned char lead = static_cast<unsigned char>(text.front());
  // The lead byte tells the sequence length, for example 0xC3 means two bytes; the min below keeps
  // a truncated sequence within the text.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::string(text.substr(0, std::min(length, text.size())));
}

}  // namespace lumo
