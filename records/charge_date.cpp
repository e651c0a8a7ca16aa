#include "records/charge_date.h"

#include <algorithm>
#include <charconv>

#include "records/zone_offsets.h"

namespace lumo {

namespace {

// The number at the offset, as atoi reads it: leading blanks, a sign, digits.
int NumberAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  text.remove_prefix(offset);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : 0;
}

// The local time's fields from the zone's cached offsets; localtime_r for
// the years the cache does not keep.
std::tm LocalFields(std::time_t time) {
  std::tm tm{};
  const std::optional<std::int64_t> civil = ZoneOffsets::ForThisThread().ToCivil(time);
  if (!civil) {
    localtime_r(&time, &tm);
    return tm;
  }
  const std::int64_t days = *civil / 86400 - (*civil % 86400 < 0);
  const std::int64_t seconds = *civil - days * 86400;
  // Calls come day by day: the date of the last day is kept.
  thread_local std::int64_t lastDays = 0;
  thread_local CivilDate lastDate = CivilFromDays(0);
  if (days != lastDays) {
    lastDays = days;
    lastDate = CivilFromDays(days);
  }
  const CivilDate date = lastDate;
  tm.tm_year = static_cast<int>(date.year - 1900);
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  return tm;
}

bool IsPlainCivilTime(int year, int month, int day, int hour, int minute) {
  if (year < ZoneOffsets::kFirstYear || year > ZoneOffsets::kLastYear) return false;
  if (month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  const std::int64_t first = DaysFromCivil(year, month, 1);
  const std::int64_t next =
      month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
  return day >= 1 && day <= next - first;
}

}  // namespace

void WriteChargeDate(std::time_t time, char* out) {
  const std::tm tm = LocalFields(time);
  const int year = std::clamp(tm.tm_year + 1900, 0, 9999);
  auto two = [&out](int at, int value) {
    out[at] = static_cast<char>('0' + (value / 10) % 10);
    out[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, tm.tm_mday);
  out[2] = '/';
  two(3, tm.tm_mon + 1);
  out[5] = '/';
  two(6, year / 100);
  two(8, year % 100);
  out[10] = ' ';
  two(11, tm.tm_hour);
  out[13] = '/';
  two(14, tm.tm_min);
}

std::string FormatChargeDate(std::time_t time) {
  std::string out(kChargeDateLength, ' ');
  WriteChargeDate(time, out.data());
  return out;
}

std::time_t ParseChargeDate(std::string_view text) {
  const int day = NumberAt(text, 0);
  const int month = NumberAt(text, 3);
  const int year = NumberAt(text, 6);
  const int hour = NumberAt(text, 11);
  const int minute = NumberAt(text, 14);
  // A plain date and time through the cached offsets. Anything else (the
  // fields out of range in another program's table, a minute the clocks
  // skip) goes to mktime, which settles it as it always did.
  if (IsPlainCivilTime(year, month, day, hour, minute)) {
    const std::int64_t civil = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
    if (std::optional<std::time_t> time = ZoneOffsets::ForThisThread().ToCalendar(civil)) {
      return *time;
    }
  }
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace lumo
