#include "dialing/number_filter.h"

#include "dialing/international_prefix.h"

namespace lumo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void AppendLimited(std::string& out, const std::string& text) {
  std::size_t room = kMaxFilteredNumberLength - out.size();
  out.append(text, 0, room);
}

bool JoinedEquals(const std::string& prefix, const std::string& number, const std::string& other) {
  // An empty number stands for "no number": it must not match the area code itself.
  if (number.empty() || number.starts_with(prefix)) return false;
  std::string joined = prefix + number;
  if (joined.size() > kMaxFilteredNumberLength) joined.resize(kMaxFilteredNumberLength);
  return joined == other;
}

bool EndsWithShorter(const std::string& a, const std::string& b) {
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  // An empty number is the final part of every number; it must not match a real one
  // (an address without a number would otherwise match every caller).
  if (shorter.empty()) return false;
  return longer.ends_with(shorter);
}

}  // namespace

std::string FilterNumber(const std::string& text, int mode) {
  if (mode != kFilterDialing) return FilterNumber(text, mode, std::string());
  return FilterNumber(text, mode, SystemInternationalPrefix());
}

std::string FilterNumber(const std::string& text, int mode,
                         const std::string& internationalPrefix) {
  const bool dialing = mode == kFilterDialing;
  bool plusSeen = false;
  std::string out;
  for (char c : text) {
    if (out.size() >= kMaxFilteredNumberLength) break;
    if (IsDigit(c) || (dialing && (c == '#' || c == '*'))) {
      out.push_back(c);
    } else if (dialing && c == '+' && !plusSeen) {
      // The prefix goes where the '+' stands, so that nothing typed before it is lost.
      plusSeen = true;
      AppendLimited(out, internationalPrefix);
    }
  }
  return out;
}

bool CompareNumbers(const std::string& a, const std::string& b, int mode,
                    const std::string& prefix) {
  if (a == b) return true;
  switch (mode) {
    case kCompareWithAreaCode:
      return JoinedEquals(prefix, a, b) || JoinedEquals(prefix, b, a);
    case kCompareFinalPart:
      return b.size() > 2 && EndsWithShorter(a, b);
    default:
      return false;
  }
}

}  // namespace lumo
