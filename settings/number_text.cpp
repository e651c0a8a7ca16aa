/*
 * Reads and writes numbers with character tests of its own and with from_chars and to_chars, none
 * of which depend on the process locale. LeadingInteger and LeadingDecimal both skip blanks, take
 * a sign and stop at the first character that no longer fits. The price functions build on this:
 * formatting replaces the point with the separator, and parsing turns the separator back into a
 * point before LeadingDecimal reads the text.
 */
#include "settings/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lumo {

namespace {

// The range covers tab, line feed, vertical tab, form feed and carriage return, the blanks of the
// C locale.
bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view SkipSpaces(std::string_view text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  return text;
}

// Takes an optional sign off the front; true for a minus.
bool TakeSign(std::string_view& text) {
  // Only one sign is taken: "+-5" leaves "-5", which starts with no digit and so reads as 0.
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

std::size_t CountDigits(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - from;
}

// The first UTF-8 character of a text.
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  auto lead = static_cast<unsigned char>(text.front());
  // The lead byte gives the length: the euro sign starts with 0xE2 and takes 3 bytes. A character
  // cut off at the end of the text gives the bytes that are there.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.substr(0, std::min(length, text.size()));
}

}  // namespace

std::int32_t LeadingInteger(std::string_view text) {
  text = SkipSpaces(text);
  bool negative = TakeSign(text);
  std::int64_t value = 0;
  // One above the largest 32-bit value, so that the smallest one, -2147483648, can be reached with
  // a minus.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (std::size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
    // Limited at each digit, so the product stays far inside 64 bits however long the number is.
    // "99999999999" stops at 2147483648 and is returned as 2147483647.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

double LeadingDecimal(std::string_view text) {
  text = SkipSpaces(text);
  bool negative = TakeSign(text);
  std::size_t integerDigits = CountDigits(text, 0);
  std::size_t end = integerDigits;
  std::size_t fractionDigits = 0;
  if (end < text.size() && text[end] == '.') {
    fractionDigits = CountDigits(text, end + 1);
    // Both "5." and ".5" count as numbers; a lone point does not.
    if (integerDigits + fractionDigits > 0) end += 1 + fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return 0.0;
  std::string_view mantissa = text.substr(0, end);
  // An exponent counts only when digits follow its letter and sign.
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t digitsAt = end + 1;
    if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) ++digitsAt;
    std::size_t exponentDigits = CountDigits(text, digitsAt);
    // In "2e+x" no digit follows the sign, so the end stays after the 2 and the result is 2.
    if (exponentDigits > 0) end = digitsAt + exponentDigits;
  }
  double value = 0.0;
  // from_chars accepts neither blanks nor a plus sign, so both had to be taken off before. When
  // the value is out of range it leaves the variable unchanged, hence the branch below.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large gives an infinity, too small zero, as strtod does. The mantissa
    // alone is in range unless it has hundreds of digits: its size decides then.
    double base = 0.0;
    auto [mEnd, mEc] = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), base);
    // A mantissa that is itself out of range is large when its whole part has a digit other than
    // 0, and otherwise too small.
    bool large =
        mEc == std::errc::result_out_of_range
            ? mantissa.substr(0, integerDigits).find_first_not_of('0') != std::string_view::npos
            : base >= 1.0;
    // A mantissa in range means that the exponent caused the failure, so its sign decides:
    // "0.5e400" is large although 0.5 is below 1.
    if (mEc == std::errc() && mantissa.size() < end) {
      std::string_view exponent = text.substr(mantissa.size() + 1, end - mantissa.size() - 1);
      large = exponent.front() != '-';
    }
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string FormatPriceText(float price, std::string_view monetaryDecimalSeparator) {
  char buffer[64];
  // 64 bytes are enough: the largest float has 39 digits before the point, and a sign, the point
  // and three decimals make 44.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(price),
                                 std::chars_format::fixed, 3);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0.000");
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  std::string_view separator = FirstCharacter(monetaryDecimalSeparator);
  // An infinity is written without a point and stays as it is.
  if (std::size_t point = text.find('.'); point != std::string::npos && !separator.empty()) {
    text.replace(point, 1, separator);
  }
  return text;
}

float ParsePriceText(std::string_view text, std::string_view monetaryDecimalSeparator) {
  std::string_view separator = FirstCharacter(monetaryDecimalSeparator);
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Compared as a whole character, since the separator can have several bytes. With a comma,
    // "1,234,5" becomes "1.234.5" and reads as 1.234; a point already in the text is kept and also
    // counts as the decimal point.
    if (!separator.empty() && text.substr(i, separator.size()) == separator) {
      converted.push_back('.');
      i += separator.size();
    } else {
      converted.push_back(text[i++]);
    }
  }
  return static_cast<float>(LeadingDecimal(converted));
}

}  // namespace lumo
