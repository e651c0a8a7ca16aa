/*
 * Applies a REGEDIT4 text to a RegistryStore line by line, changing the store as it goes. Read
 * runs one Reader over the text: a key line chooses the current key, and the value lines below it
 * change that key until the next key line. A bad line is counted and skipped, so changes made
 * before it stay and later lines are still applied. Only a wrong first line ends the reading
 * early, before the store is touched.
 */
#include "platform/registry/regedit4_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry_names.h"
#include "platform/registry/registry_store.h"

namespace lumo {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         FoldRegistryName(text.substr(0, prefix.size())) == FoldRegistryName(prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to maxDigits hex digits, nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t maxDigits) {
  // The callers' limits of 2 and 8 digits keep the value within a byte and within 32 bits, so the
  // shift below loses nothing.
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Reads a quoted text starting at text[0] == '"'; advances text past the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  std::string out;
  std::size_t i = 1;
  for (;;) {
    // Copies plain runs whole and stops at each backslash or quote: a\\b\"c becomes a\b"c, while
    // a\n keeps both its characters. Without a closing quote the result is nullopt and text is
    // left unchanged.
    std::size_t special = text.find_first_of("\\\"", i);
    if (special == std::string_view::npos) return std::nullopt;
    out.append(text.substr(i, special - i));
    i = special + 1;
    if (text[special] == '"') break;
    if (i < text.size() && (text[i] == '\\' || text[i] == '"')) {
      out.push_back(text[i++]);
    } else {
      out.push_back('\\');  // not an escape: the backslash stands for itself
    }
  }
  text.remove_prefix(i);
  return out;
}

// An empty list is valid and gives no bytes. "0a,ff," gives two, since one trailing comma is
// allowed, but "0a,,ff" and a lone "," fail on the empty token.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  list = Trim(list);
  if (list.empty()) return bytes;
  // A byte takes two digits and a comma: 01,02,03 has 8 characters, so 8 / 3 + 1 = 3 bytes are
  // reserved.
  bytes.reserve(list.size() / 3 + 1);
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    bool last = end == std::string_view::npos;
    if (last) end = list.size();
    std::string_view token = Trim(list.substr(start, end - start));
    start = end + 1;
    if (token.empty() && last && !bytes.empty()) break;  // a trailing comma
    auto value = ParseHexNumber(token, 2);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    if (last) break;
  }
  return bytes;
}

// The data part of a value line: "text", dword:, hex:, hex(N):. nullopt when bad.
std::optional<RegistryValue> ParseData(std::string_view data) {
  RegistryValue value;
  if (!data.empty() && data.front() == '"') {
    auto text = TakeQuoted(data);
    if (!text || !Trim(data).empty()) return std::nullopt;
    value.type = kRegSz;
    value.data.assign(text->begin(), text->end());
    // Text is stored with its terminating zero, so "ab" becomes the bytes 61 62 00.
    value.data.push_back(0);
    return value;
  }
  if (StartsWithNoCase(data, "dword:")) {
    auto number = ParseHexNumber(Trim(data.substr(6)), 8);
    if (!number) return std::nullopt;
    return RegistryValue::Dword("", *number);
  }
  if (!StartsWithNoCase(data, "hex")) return std::nullopt;
  data.remove_prefix(3);
  value.type = kRegBinary;
  if (!data.empty() && data.front() == '(') {
    std::size_t close = data.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    // The type is hexadecimal too, so hex(10): gives type 16.
    auto type = ParseHexNumber(data.substr(1, close - 1), 8);
    if (!type) return std::nullopt;
    value.type = *type;
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data.front() != ':') return std::nullopt;
  auto bytes = ParseHexBytes(data.substr(1));
  if (!bytes) return std::nullopt;
  value.data = std::move(*bytes);
  return value;
}

// Holds the read position and the current key for a single pass; pos_ is not rewound to the start,
// so Run works once per object.
class Reader {
 public:
  Reader(std::string_view text, RegistryStore& store) : text_(text), store_(store) {}

  Regedit4ReadResult Run() {
    std::string_view first;
    if (!NextLine(first) || FoldRegistryName(Trim(first)) != "regedit4") {
      // This failure is recorded without being added to badLines.
      result_.firstBadLine = 1;
      result_.firstProblem = Regedit4Problem::kNotRegedit4;
      return result_;
    }
    result_.isRegedit4 = true;
    std::string_view line;
    while (NextLine(line)) ReadLine(line);
    return result_;
  }

 private:
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++lineNumber_;
    return true;
  }

  void Fail(std::size_t line, Regedit4Problem problem) {
    // Later problems only raise the count; the line and kind of the first one are kept.
    if (result_.badLines++ == 0) {
      result_.firstBadLine = line;
      result_.firstProblem = problem;
    }
  }

  void ReadLine(std::string_view line) {
    // Taken before any continuation lines are read, since those advance lineNumber_: a bad value
    // is reported at the line where it starts.
    std::size_t number = lineNumber_;
    line = TrimLeft(line);
    if (line.find('\0') != std::string_view::npos) return Fail(number, Regedit4Problem::kZeroByte);
    if (TrimRight(line).empty() || line.front() == ';') return;
    if (line.front() == '[') return ReadKeyLine(number, TrimRight(line));
    if (line.front() == '"' || line.front() == '@') return ReadValueLine(number, line);
    Fail(number, Regedit4Problem::kUnknownLine);
  }

  void ReadKeyLine(std::size_t number, std::string_view line) {
    // Cleared first, so that values below a bad or deleting key line count as outside a key
    // instead of landing in the previous one.
    key_ = nullptr;
    if (line.back() != ']') return Fail(number, Regedit4Problem::kBadKeyLine);
    // The line starts with '[' and ends with ']', so it has at least two characters and the length
    // cannot underflow.
    std::string_view path = line.substr(1, line.size() - 2);
    if (!path.empty() && path.front() == '-') {
      // Only a malformed path counts as a bad line; the outcome of the deletion itself is not
      // looked at.
      if (!RegistryStore::NormalizeRawPath(path.substr(1))) {
        return Fail(number, Regedit4Problem::kBadKeyPath);
      }
      store_.DeleteKeyRaw(path.substr(1));
      return;
    }
    key_ = store_.CreateKeyRaw(path);
    if (!key_) Fail(number, Regedit4Problem::kBadKeyPath);
  }

  void ReadValueLine(std::size_t number, std::string_view line) {
    std::string name;
    // '@' leaves the name empty, which addresses the key's default value.
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else {
      auto quoted = TakeQuoted(line);
      if (!quoted) return SkipContinuation(number, line, Regedit4Problem::kBadValueName);
      name = std::move(*quoted);
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') {
      return SkipContinuation(number, line, Regedit4Problem::kBadValueName);
    }
    std::string_view data = TrimLeft(line.substr(1));
    // Declared out here because data may become a view into it and is used until the value is
    // parsed.
    std::string joined;
    // Joined before the key is checked, so that a value outside a key takes its wrapped lines
    // along instead of having each reported as a bad line.
    if (StartsWithNoCase(data, "hex") && !JoinContinuation(data, joined)) {
      return Fail(number, Regedit4Problem::kUnfinishedContinuation);
    }
    if (!key_) return Fail(number, Regedit4Problem::kValueOutsideKey);
    // "name"=- deletes the value.
    if (TrimRight(data) == "-") {
      key_->DeleteRaw(name);
      return;
    }
    auto value = ParseData(TrimRight(data));
    if (!value) return Fail(number, Regedit4Problem::kBadValueData);
    value->name = std::move(name);
    if (!key_->Set(std::move(*value))) Fail(number, Regedit4Problem::kBadValueName);
  }

  // A hex list whose line ends with a backslash goes on in the next line.
  bool JoinContinuation(std::string_view& data, std::string& joined) {
    std::string_view piece = TrimRight(data);
    // Nothing to join: data stays as it is and joined stays empty.
    if (piece.empty() || piece.back() != '\\') return true;
    joined.assign(piece.substr(0, piece.size() - 1));
    std::string_view next;
    for (;;) {
      // Remembered so that a line read too far can be given back to Run with its number intact.
      std::size_t pos = pos_, lineNumber = lineNumber_;
      if (!NextLine(next)) return false;
      piece = Trim(next);
      if (!StartsLikeHex(piece)) {
        // Not a continuation (a key line, the next value, a blank line): it is read on its own.
        pos_ = pos;
        lineNumber_ = lineNumber;
        return false;
      }
      // "hex:01,02,\" followed by "  03,04" becomes "hex:01,02,03,04"; the backslash and the
      // indentation are dropped.
      bool more = !piece.empty() && piece.back() == '\\';
      joined.append(more ? piece.substr(0, piece.size() - 1) : piece);
      if (!more) {
        data = joined;
        return true;
      }
    }
  }

  static bool StartsLikeHex(std::string_view piece) {
    return !piece.empty() && (HexDigit(piece.front()) >= 0 || piece.front() == ',');
  }

  // A bad line that looks like wrapped hex takes its continuation lines with it.
  void SkipContinuation(std::size_t number, std::string_view rest, Regedit4Problem problem) {
    std::string joined;
    // The result does not matter here; the call is made to move the position past the wrapped
    // lines.
    JoinContinuation(rest, joined);
    Fail(number, problem);
  }

  std::string_view text_;
  RegistryStore& store_;
  // Null before the first key line and after a key line that was bad or deleted a key.
  RegistryKey* key_ = nullptr;
  std::size_t pos_ = 0;
  // The number of the line read last, counted from 1.
  std::size_t lineNumber_ = 0;
  Regedit4ReadResult result_;
};

}  // namespace

Regedit4ReadResult Regedit4Reader::Read(std::string_view text, RegistryStore& store) {
  return Reader(text, store).Run();
}

}  // namespace lumo
