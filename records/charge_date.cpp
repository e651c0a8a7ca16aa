#include "records/charge_date.h"

#include <algorithm>
#include <charconv>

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

}  // namespace

std::string FormatChargeDate(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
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
  std::tm tm{};
  tm.tm_mday = NumberAt(text, 0);
  tm.tm_mon = NumberAt(text, 3) - 1;
  tm.tm_year = NumberAt(text, 6) - 1900;
  tm.tm_hour = NumberAt(text, 11);
  tm.tm_min = NumberAt(text, 14);
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace lumo
