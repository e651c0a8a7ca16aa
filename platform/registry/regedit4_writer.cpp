/*
 * Turns a whole registry store into one REGEDIT4 string. Write walks the keys and their values by
 * index until a null pointer ends each list, and AppendValue picks the form for each value: quoted
 * text, dword or a hex list. The Append helpers all add to the same output string, so
 * AppendHexList needs the offset at which the line began to work out its column.
 */
#include "platform/registry/regedit4_writer.h"

#include <algorithm>
#include <charconv>

#include "platform/registry/registry_store.h"

namespace lumo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxColumns = 80;

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// to_chars writes no leading zeros, so they are put in front here: 10 with eight digits gives
// "0000000a".
std::string Hex(std::uint32_t value, int minDigits) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string digits(buffer, end);
  if (digits.size() < static_cast<std::size_t>(minDigits))
    digits.insert(0, minDigits - digits.size(), '0');
  return digits;
}

// A REG_SZ fits the quoted form when it is one terminated line of text.
bool IsPlainText(const RegistryValue& value) {
  // The quoted form drops just the final zero byte. Data holding nothing but that byte is an empty
  // text, while data of no bytes at all has to go out as hex.
  const auto& data = value.data;
  if (data.empty() || data.back() != 0) return false;
  return std::none_of(data.begin(), data.end() - 1,
                      [](std::uint8_t b) { return b == 0 || b == '\r' || b == '\n'; });
}

void AppendHexList(std::string& out, std::size_t lineStart,
                   const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kIndent = 2;
  // The name and the type prefix count towards the first line. With 76 columns used, "0a," and a
  // backslash end at 80 and stay; with 77 the token moves to the next line.
  std::size_t column = out.size() - lineStart;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bool more = i + 1 < bytes.size();
    std::string token = Hex(bytes[i], 2);
    if (more) token.push_back(',');
    // A token that is followed by more must leave room for the backslash.
    if (column > kIndent && column + token.size() + (more ? 1 : 0) > kMaxColumns) {
      out.append("\\").append(kLineEnd).append(kIndent, ' ');
      column = kIndent;
    }
    out.append(token);
    column += token.size();
  }
}

void AppendValue(std::string& out, const RegistryValue& value) {
  std::size_t lineStart = out.size();
  if (value.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(out, value.name);
  }
  out.push_back('=');
  if (value.type == kRegSz && IsPlainText(value)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                       value.data.size() - 1));
  } else if (value.type == kRegDword && value.data.size() == 4) {
    out.append("dword:").append(Hex(value.FirstDword(), 8));
  } else {
    out.append(value.type == kRegBinary ? "hex:" : "hex(" + Hex(value.type, 1) + "):");
    AppendHexList(out, lineStart, value.data);
  }
  out.append(kLineEnd);
}

}  // namespace

std::string Regedit4Writer::Write(const RegistryStore& store) {
  std::string out = "REGEDIT4";
  out.append(kLineEnd).append(kLineEnd);
  for (std::size_t k = 0; const RegistryKey* key = store.KeyAt(k); ++k) {
    out.append("[").append(key->RawPath()).append("]").append(kLineEnd);
    for (std::size_t v = 0; const RegistryValue* value = key->ValueAt(v); ++v) {
      AppendValue(out, *value);
    }
    out.append(kLineEnd);
  }
  return out;
}

}  // namespace lumo
