#include "records/charge_date.h"

#include <algorithm>
#include <charconv>

#include "records/zone_offsets.h"

namespace lumo {

namespace {

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + (value / 10) % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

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
  const CivilDate date = CivilFromDays(days);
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

std::string FormatChargeDate(std::time_t time) {
  const std::tm tm = LocalFields(time);
  std::string out;
  out.reserve(16);
  AppendTwoDigits(out, tm.tm_mday);
  out.push_back('/');
  AppendTwoDigits(out, tm.tm_mon + 1);
  out.push_back('/');
  char year[12];
  const int y = std::clamp(tm.tm_year + 1900, 0, 9999);
  std::to_chars_result r = std::to_chars(year, year + sizeof year, y);
  out.append(4 - static_cast<std::size_t>(r.ptr - year), '0');
  out.append(year, r.ptr);
  out.push_back(' ');
  AppendTwoDigits(out, tm.tm_hour);
  out.push_back('/');
  AppendTwoDigits(out, tm.tm_min);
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
