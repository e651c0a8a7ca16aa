#include "device_link/identification_parser.h"

#include <array>
#include <string_view>

namespace lumo {

namespace {

constexpr std::size_t kMaxKeyLength = 9;
constexpr std::size_t kMaxValueLength = 29;

struct Pair {
  std::string_view key;
  std::string value;
  bool final = false;  // not followed by another '$'
};

// Trailing blanks go, but never the value's first character.
std::string TrimTrailingSpaces(std::string_view value) {
  while (value.size() > 1 && value.back() == ' ') value.remove_suffix(1);
  return std::string(value);
}

// Finds the pair that starts at the next '$' from position. Returns false when
// there is no '$' or the pair has no ':'. position becomes the index of the
// next '$', or npos after the final pair.
bool NextPair(std::string_view text, std::size_t& position, Pair& pair) {
  std::size_t dollar = text.find('$', position);
  if (dollar == std::string_view::npos) return false;
  std::size_t colon = text.find(':', dollar + 1);
  if (colon == std::string_view::npos) return false;
  std::size_t next = text.find('$', colon + 1);
  // One separating blank is assumed after the ':'.
  std::size_t valueStart = colon + 2;
  std::size_t valueEnd = next == std::string_view::npos ? text.size() : next;
  std::string_view value;
  if (valueStart < valueEnd) value = text.substr(valueStart, valueEnd - valueStart);
  pair.key = text.substr(dollar + 1, colon - dollar - 1).substr(0, kMaxKeyLength);
  pair.value = TrimTrailingSpaces(value.substr(0, kMaxValueLength));
  pair.final = next == std::string_view::npos;
  position = next;
  return true;
}

void Store(const Pair& pair, IdentificationFields& fields) {
  const std::array<std::pair<std::string_view, std::string*>, 6> keys = {{
      {"Version", &fields.version},
      {"Date", &fields.date},
      {"Time", &fields.time},
      {"Type", &fields.type},
      {"Subtype", &fields.subtype},
      {"Update", &fields.update},
  }};
  for (const auto& [key, field] : keys) {
    if (pair.key == key) *field = pair.value;
  }
}

}  // namespace

bool ParseIdentification(const std::string& text, IdentificationFields& fields) {
  // The text ends at its terminator when the device sent one.
  std::string_view view(text.c_str());
  std::size_t position = 0;
  while (position < view.size()) {
    Pair pair;
    if (!NextPair(view, position, pair)) return false;
    if (pair.final) return true;
    Store(pair, fields);
  }
  return false;
}

}  // namespace lumo
