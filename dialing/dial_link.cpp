/*
 * Recognises dial links by their prefix and extracts the number in one pass over the remaining
 * characters. An escape is decoded before the other checks, so a decoded blank or '#' is treated
 * like a plain one. Separators are skipped, and the first character that does not fit refuses the
 * link.
 */
#include "dialing/dial_link.h"

#include <array>

#include "dialing/number_filter.h"

namespace lumo {

namespace {

constexpr std::array<std::string_view, 3> kPrefixes = {"tel:", "callto://", "callto:"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsVisualSeparator(char c) {
  return c == '-' || c == '.' || c == '(' || c == ')' || c == ' ';
}

// The escapes a number may carry: a blank and '#'. Every other escape could
// hide a character that is not part of a number, so it refuses the link.
std::optional<char> Unescape(std::string_view escape) {
  if (escape == "20") return ' ';
  if (escape == "23") return '#';
  return std::nullopt;
}

}  // namespace

bool IsDialLink(std::string_view text) {
  for (std::string_view prefix : kPrefixes) {
    if (StartsWithNoCase(text, prefix)) return true;
  }
  return false;
}

std::optional<std::string> NumberOfDialLink(std::string_view link) {
  std::string_view rest;
  bool known = false;
  for (std::string_view prefix : kPrefixes) {
    if (StartsWithNoCase(link, prefix)) {
      rest = link.substr(prefix.size());
      known = true;
      break;
    }
  }
  if (!known) return std::nullopt;
  std::string number;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      // Two characters must follow the '%': in "12%2" i is 2 and the size 4, so the link is
      // refused.
      if (i + 2 >= rest.size()) return std::nullopt;
      std::optional<char> plain = Unescape(rest.substr(i + 1, 2));
      if (!plain) return std::nullopt;
      c = *plain;
      i += 2;
    }
    if (IsVisualSeparator(c)) continue;
    const bool digit = c >= '0' && c <= '9';
    // The position counts separators too, so "(+49" is refused.
    const bool plus = c == '+' && i == 0;  // only where the link's number begins
    if (!digit && c != '*' && c != '#' && !plus) return std::nullopt;
    number.push_back(c);
  }
  if (number.empty() || number == "+" || number.size() > kMaxFilteredNumberLength) {
    return std::nullopt;
  }
  return number;
}

}  // namespace lumo
