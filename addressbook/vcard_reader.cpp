/*
 * Reads vCard text into cards and problem entries in file order. The bytes pass through stages:
 * the file's encoding is settled, the text is cut into numbered physical lines, CardParser joins
 * continuation lines into logical ones, and each of these is split into name, parameters and value
 * and then decoded. CardParser's methods share one position, next_, and each leaves it at the
 * first line it did not consume. Splitting works with views, so the text and the lines must
 * outlive the parser, while finished entries own their strings. One bad line spoils just its own
 * card.
 */
#include "addressbook/vcard_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "platform/code_page.h"

namespace lumo {

namespace {

// ---- Text helpers ----

char Upper(char c) {
  // Changes ASCII letters only and ignores the locale, so bytes of multi-byte characters pass
  // through unaltered.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return UpperCase(text).find(UpperCase(part)) != std::string::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsBlank(std::string_view line) {
  return TrimBlanks(line).empty();
}

// Blanks around the marker and its case do not matter, so " begin:vcard " is accepted.
bool IsMarker(std::string_view line, std::string_view marker) {
  return EqualsNoCase(TrimBlanks(line), marker);
}

bool IsBegin(std::string_view line) {
  return IsMarker(line, "BEGIN:VCARD");
}

bool IsEnd(std::string_view line) {
  return IsMarker(line, "END:VCARD");
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// ---- The file's own encoding ----

// UTF-16 files (with a byte order mark, or recognised by "B\0E\0" / "\0B\0E")
// become UTF-8; a UTF-8 byte order mark is dropped.
std::string FileText(std::string_view bytes) {
  // substr stops at the end of the bytes, so a file shorter than the prefix simply does not match.
  auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return std::string(bytes.substr(3));
  // A failed conversion gives an empty text, and with it no entries at all.
  if (starts("\xFF\xFE"sv)) return CharsetToUtf8(bytes.substr(2), "UTF-16LE").value_or("");
  if (starts("\xFE\xFF"sv)) return CharsetToUtf8(bytes.substr(2), "UTF-16BE").value_or("");
  // The prefixes here contain zero bytes; the sv suffix keeps their full length, where a plain
  // string would end at the first zero.
  if (starts("B\0E\0"sv)) return CharsetToUtf8(bytes, "UTF-16LE").value_or("");
  if (starts("\0B\0E"sv)) return CharsetToUtf8(bytes, "UTF-16BE").value_or("");
  // Bytes in any other encoding stay as they are, because the charset may differ per property and
  // is settled in TextOf.
  return std::string(bytes);
}

struct PhysicalLine {
  // A view into the text given to SplitLines, which has to stay alive.
  std::string_view text;
  long number = 0;
};

// Accepts CR LF, CR or LF, even mixed in one file. Numbers start at 1 and blank lines are kept, so
// that they match what an editor shows.
std::vector<PhysicalLine> SplitLines(std::string_view text) {
  std::vector<PhysicalLine> lines;
  long number = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back({text.substr(start, i - start), number++});
    // The LF of a CR LF pair is passed over, or each such line would count as two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end is kept; a line end at the very end of the text adds no empty
  // line.
  if (start < text.size()) lines.push_back({text.substr(start), number});
  return lines;
}

// ---- Content lines ----

// A content line split into its parts: [group "."] name *(";" parameter) ":" value.
struct ContentLine {
  std::string name;  // upper case
  // The parameters and the value are views into the parsed line and are valid as long as that line
  // is.
  std::vector<std::string_view> parameters;
  std::string_view value;
};

// The position of the first character c outside double quotes at or after
// start; npos when there is none or a quote is left open.
std::size_t FindOutsideQuotes(std::string_view text, char c, std::size_t start = 0) {
  bool quoted = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && text[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Returns nothing for a line without a name, without a colon or with an open quote in its
// parameters.
std::optional<ContentLine> ParseContentLine(std::string_view line) {
  ContentLine out;
  std::size_t pos = 0;
  auto readName = [&]() {
    std::size_t begin = pos;
    while (pos < line.size() && IsNameChar(line[pos])) ++pos;
    return line.substr(begin, pos - begin);
  };
  std::string_view name = readName();
  // In "item1.TEL:123" the first name read is the group, and the one after the dot replaces it.
  if (pos < line.size() && line[pos] == '.' && !name.empty()) {
    ++pos;  // the group is not needed
    name = readName();
  }
  if (name.empty()) return std::nullopt;
  out.name = UpperCase(name);
  while (pos < line.size() && line[pos] == ';') {
    ++pos;
    std::size_t end = pos;
    bool quoted = false;
    // Quotes protect both separators: in X;P="a:b;c":1 the parameter is P="a:b;c" and the value is
    // 1.
    while (end < line.size() && (quoted || (line[end] != ';' && line[end] != ':'))) {
      if (line[end] == '"') quoted = !quoted;
      ++end;
    }
    // Reaching the end here means that no colon ended the parameter.
    if (quoted || end == line.size()) return std::nullopt;
    out.parameters.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  if (pos >= line.size() || line[pos] != ':') return std::nullopt;
  // Further colons belong to the value, as in a web address.
  out.value = line.substr(pos + 1);
  return out;
}

// Just the part before the colon is searched, so a note that mentions the encoding is not taken
// for encoded text.
bool IsQuotedPrintableLine(std::string_view line) {
  std::size_t colon = FindOutsideQuotes(line, ':');
  return colon != std::string_view::npos &&
         ContainsNoCase(line.substr(0, colon), "QUOTED-PRINTABLE");
}

bool IsBase64Line(std::string_view line) {
  std::size_t colon = FindOutsideQuotes(line, ':');
  if (colon == std::string_view::npos) return false;
  std::string head = UpperCase(line.substr(0, colon));
  // Covers the bare 2.1 word as well as ENCODING=BASE64 and ENCODING=B.
  return head.find("BASE64") != std::string::npos || head.find("ENCODING=B") != std::string::npos;
}

// A colon is outside the Base64 alphabet, so neither the next property nor END:VCARD can pass for
// data.
bool IsBase64Data(std::string_view line) {
  line = TrimBlanks(line);
  return !line.empty() && std::all_of(line.begin(), line.end(), IsBase64Char);
}

// ---- Values ----

int HexValue(char c) {
  // Gives -1 for anything but a hexadecimal digit, which lets the caller test and convert with the
  // same function.
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

// "=XX" becomes its byte; an "=" that ends the value is a soft line break
// before nothing; any other "=" that starts no such pair stays as it is.
std::string DecodeQuotedPrintable(std::string_view text) {
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and valid: "=41" becomes "A", while "=4" and "=ZZ" are copied as
    // written.
    if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  // Gathers 6 bits per character and emits a byte as soon as 8 are there. In "TQ==" the values 19
  // and 16 make 1232; shifted right by 4 that is 77, "M", and the 4 bits left over are dropped.
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = (c >= 'A' && c <= 'Z')   ? c - 'A'
            : (c >= 'a' && c <= 'z') ? c - 'a' + 26
            : (c >= '0' && c <= '9') ? c - '0' + 52
            : c == '+'               ? 62
            : c == '/'               ? 63
                                     : -1;
    if (v < 0) continue;  // padding, blanks
    // Older bits run out at the top of the unsigned value without harm, as fewer than 8 bits are
    // still waiting at this point.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string TextOf(const std::string& bytes, const std::string& charset) {
  if (!charset.empty()) {
    // A charset that cannot be converted falls through to the guesses below instead of losing the
    // value.
    if (auto text = CharsetToUtf8(bytes, charset)) return *text;
  }
  // UTF-8 is tried before the single-byte code page because its check can fail: a lone byte E4 is
  // not valid UTF-8 and is then read as Windows-1252.
  if (IsValidUtf8(bytes)) return bytes;
  return CharsetToUtf8(bytes, "WINDOWS-1252").value_or(bytes);
}

// Backslash escapes of text values: \n \N line break, \, \; \\ \: the
// character; any other backslash stays as written.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char next = text[i + 1];
    if (next == 'n' || next == 'N') {
      out.push_back('\n');
    } else if (next == ',' || next == ';' || next == '\\' || next == ':') {
      out.push_back(next);
    } else {
      out.push_back('\\');
      out.push_back(next);
    }
    // The escaped character is consumed together with its backslash, so an escaped backslash
    // followed by n gives a backslash and an n, not a line break.
    ++i;
  }
  return out;
}

// Looks for separators in the still escaped text and unescapes each piece afterwards; the other
// way round, an escaped semicolon would split. "a\;b;c" gives "a;b" and "c", and an empty text
// gives one empty component.
std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;  // the escaped character never separates
    } else if (text[i] == ';') {
      components.push_back(Unescape(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  components.push_back(Unescape(text.substr(std::min(start, text.size()))));
  return components;
}

bool IsBinary(std::string_view name) {
  return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

bool IsStructured(std::string_view name) {
  return name == "N" || name == "ADR" || name == "ORG";
}

// RFC 6868: ^n line break, ^' double quote, ^^ caret.
std::string DecodeCarets(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size()) {
      char next = text[i + 1];
      // A caret before any other character, or at the end, is ordinary text.
      if (next == 'n' || next == '\'' || next == '^') {
        out.push_back(next == 'n' ? '\n' : next == '\'' ? '"' : '^');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string Unquoted(std::string_view value) {
  value = TrimBlanks(value);
  // Removes one pair of quotes, and only when both are there; a single quote character at one end
  // stays.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// The values of a parameter list "a,b" or "\"a,b\"" or "\"a\",\"b\"".
std::vector<std::string> ListValues(std::string_view value) {
  std::vector<std::string> values;
  std::string unquoted;
  for (char c : value) {
    // Quotes are removed before splitting, so a comma inside them separates as well; all three
    // written forms give a and b.
    if (c != '"') unquoted.push_back(c);
  }
  std::size_t start = 0;
  // The loop runs one step past the last character so that the final item is stored like the
  // others; empty items are skipped.
  for (std::size_t i = 0; i <= unquoted.size(); ++i) {
    if (i == unquoted.size() || unquoted[i] == ',') {
      std::string_view item = TrimBlanks(std::string_view(unquoted).substr(start, i - start));
      if (!item.empty()) values.emplace_back(item);
      start = i + 1;
    }
  }
  return values;
}

bool IsEncodingWord(std::string_view word) {
  return word == "7BIT" || word == "8BIT" || word == "QUOTED-PRINTABLE" || word == "BASE64" ||
         word == "B";
}

bool IsValueLocationWord(std::string_view word) {
  return word == "INLINE" || word == "URL" || word == "URI" || word == "CONTENT-ID" ||
         word == "CID";
}

void TakePreference(VcardProperty& property, int preference) {
  // Values outside 1..100 are ignored. Of several valid ones the lowest, and so the most
  // preferred, remains.
  if (preference < 1 || preference > 100) return;
  if (property.preference == 0 || preference < property.preference) {
    property.preference = preference;
  }
}

// Parameters are read first, because they say how the value is to be decoded. The value then goes
// through transfer encoding, charset, splitting and unescaping in this order, each step working on
// the result of the one before.
VcardProperty DecodeProperty(const ContentLine& line, bool version4) {
  VcardProperty property;
  property.name = line.name;
  std::string encoding;
  std::string charset;
  for (std::string_view written : line.parameters) {
    // Parameters have no CHARSET of their own.
    const std::string decoded = TextOf(std::string(written), std::string());
    const std::string_view raw = decoded;
    // An equals sign inside quotes does not divide a name from a value.
    const std::size_t equals = FindOutsideQuotes(raw, '=');
    if (equals == std::string_view::npos) {
      // A 2.1 parameter given by its value alone.
      std::string word = UpperCase(TrimBlanks(raw));
      // Bare words are sorted by meaning: in "PHOTO;JPEG;BASE64:" the second is the encoding, and
      // JPEG, known to neither list, becomes a type.
      if (IsEncodingWord(word)) {
        encoding = word;
      } else if (IsValueLocationWord(word)) {
        property.valueType = LowerCase(word);
      } else if (!word.empty()) {
        property.types.push_back(word);
      }
      continue;
    }
    const std::string name = UpperCase(TrimBlanks(raw.substr(0, equals)));
    std::string_view value = raw.substr(equals + 1);
    if (name == "TYPE") {
      for (std::string& type : ListValues(value)) property.types.push_back(UpperCase(type));
    } else if (name == "PREF") {
      std::string text = Unquoted(value);
      int preference = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), preference);
      // The whole text has to be a number; "5x" or an empty value leaves the preference as it was.
      if (ec == std::errc() && end == text.data() + text.size()) {
        TakePreference(property, preference);
      }
    } else if (name == "ENCODING") {
      encoding = UpperCase(Unquoted(value));
    } else if (name == "CHARSET") {
      charset = Unquoted(value);
    } else if (name == "VALUE") {
      property.valueType = LowerCase(Unquoted(value));
    } else {
      std::string text = Unquoted(value);
      // Before 4.0 a caret had no special meaning, so it is kept there as written.
      property.parameters.emplace_back(name, version4 ? DecodeCarets(text) : text);
    }
  }
  // The type PREF (2.1, 3.0) says what PREF=1 says in 4.0.
  auto pref = std::remove(property.types.begin(), property.types.end(), "PREF");
  if (pref != property.types.end()) {
    // PREF is taken out of the types once it has become a number, so users of the types see only
    // real ones. It also overrides a weaker PREF=n, since 1 is the lowest value.
    property.types.erase(pref, property.types.end());
    TakePreference(property, 1);
  }

  std::string bytes(line.value);
  if (encoding == "QUOTED-PRINTABLE") {
    bytes = DecodeQuotedPrintable(bytes);
  } else if (encoding == "BASE64" || encoding == "B") {
    bytes = DecodeBase64(bytes);
    // Returns before the text steps, which would change the bytes of a picture or sound. Other
    // properties in Base64 go on as text.
    if (IsBinary(property.name)) {  // kept as its bytes
      property.components.push_back(std::move(bytes));
      return property;
    }
  }
  // The charset describes the bytes after the transfer encoding is undone: "=E4" must first become
  // one byte before it can become a character.
  const std::string text = TextOf(bytes, charset);
  if (IsStructured(property.name)) {
    property.components = SplitComponents(text);
  } else {
    property.components.push_back(Unescape(text));
  }
  return property;
}

// ---- Cards ----

class CardParser {
 public:
  // Keeps a reference, not a copy, so the lines must exist for as long as the parser does.
  explicit CardParser(const std::vector<PhysicalLine>& lines) : lines_(lines) {}

  // Every branch consumes at least one line, which is what lets the loop end.
  std::vector<VcardReader::Entry> ReadAll() {
    std::vector<VcardReader::Entry> entries;
    while (next_ < lines_.size()) {
      const PhysicalLine& line = lines_[next_];
      if (IsBlank(line.text)) {
        ++next_;
      } else if (IsBegin(line.text)) {
        entries.push_back(ReadCard());
      } else {
        entries.push_back(ReadStrayText());
      }
    }
    return entries;
  }

 private:
  // A whole run of lines up to the next BEGIN:VCARD becomes a single entry, so a text file does
  // not report each of its lines.
  VcardReader::Entry ReadStrayText() {
    VcardReader::Entry entry;
    entry.line = entry.problemLine = lines_[next_].number;
    entry.problem = VcardReader::Problem::kStrayText;
    while (next_ < lines_.size() && !IsBegin(lines_[next_].text)) ++next_;
    return entry;
  }

  // Expects next_ on a BEGIN line. The card's lines are gathered up to its END before any is
  // decoded, so an unfinished card is reported as malformed whatever its lines hold.
  VcardReader::Entry ReadCard() {
    VcardReader::Entry entry;
    entry.line = lines_[next_].number;
    ++next_;
    std::vector<std::pair<std::string, long>> logical;  // unfolded lines and their numbers
    bool ended = false;
    while (next_ < lines_.size()) {
      const PhysicalLine& line = lines_[next_];
      if (IsBlank(line.text)) {
        ++next_;
        continue;
      }
      if (IsEnd(line.text)) {
        ++next_;
        ended = true;
        break;
      }
      // next_ stays on this line, so ReadAll starts the following card here and loses nothing of
      // it.
      if (IsBegin(line.text)) break;  // this card has no end: the next one begins here
      // Unfold moves next_ on, but line still refers to the first physical line, whose number is
      // kept for error reports.
      logical.emplace_back(Unfold(), line.number);
      // The lines of an embedded card must be passed over here, or its END:VCARD would end the
      // outer card.
      if (IsAgentCard(logical.back().first) && !SkipAgentCard(logical.back().first)) {
        break;
      }
    }
    if (!ended) {
      entry.problem = VcardReader::Problem::kMalformed;
      // Points to the BEGIN that came too early or, when the file ran out, to the start of the
      // unfinished card.
      entry.problemLine = next_ < lines_.size() ? lines_[next_].number : entry.line;
      return entry;
    }
    Decode(logical, entry);
    return entry;
  }

  // The logical line that begins at next_, with its continuation lines.
  std::string Unfold() {
    std::string text(lines_[next_].text);
    ++next_;
    // Settled from the first physical line, as the encoding stands before the value.
    const bool base64 = IsBase64Line(text);
    while (next_ < lines_.size()) {
      std::string_view line = lines_[next_].text;
      // Tested before ordinary folding, because the trailing "=" has to go and leading blanks
      // belong to the data. An END line is never joined, so a value ending in "=" cannot swallow
      // the end of its card.
      if (!text.empty() && text.back() == '=' && IsQuotedPrintableLine(text) && !line.empty() &&
          !IsEnd(line)) {
        text.pop_back();  // a soft line break: what follows is data, blanks included
        text.append(line);
      } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // Exactly one blank marks the fold and is removed: "NOTE:ab" followed by "  cd" gives
        // "NOTE:ab cd".
        text.append(line.substr(1));
      } else if (base64 && IsBase64Data(line)) {
        // Some writers do not indent the further lines of Base64 data; these are joined until a
        // line holds something else.
        text.append(TrimBlanks(line));
      } else {
        break;
      }
      ++next_;
    }
    return text;
  }

  // True just for an AGENT that introduces a card; one with text or a reference as its value is an
  // ordinary property.
  static bool IsAgentCard(const std::string& line) {
    auto content = ParseContentLine(line);
    return content && content->name == "AGENT" &&
           (IsBlank(content->value) || IsBegin(content->value));
  }

  // Passes over a 2.1 AGENT card: "AGENT:" followed by its BEGIN:VCARD line,
  // or "AGENT:BEGIN:VCARD". false when it does not end.
  bool SkipAgentCard(const std::string& agentLine) {
    // Dereferenced without a check, so this may only be called for a line that IsAgentCard
    // accepted.
    int depth = IsBegin(ParseContentLine(agentLine)->value) ? 1 : 0;
    if (depth == 0) {
      while (next_ < lines_.size() && IsBlank(lines_[next_].text)) ++next_;
      // Nothing more is consumed here, and the line found belongs to the outer card again.
      if (next_ == lines_.size() || !IsBegin(lines_[next_].text)) return true;  // an empty agent
      depth = 1;
      ++next_;
    }
    // Counts BEGIN and END lines, so a card inside the agent's card does not end the skipping
    // early. A depth above 0 at the end of the file means that an END is absent.
    while (next_ < lines_.size() && depth > 0) {
      std::string_view line = lines_[next_].text;
      if (IsBegin(line)) ++depth;
      if (IsEnd(line)) --depth;
      ++next_;
    }
    return depth == 0;
  }

  static void Decode(const std::vector<std::pair<std::string, long>>& logical,
                     VcardReader::Entry& entry) {
    std::vector<ContentLine> raw;  // its views refer to the logical lines
    std::string version;
    bool haveVersion = false;
    for (const auto& [text, number] : logical) {
      auto content = ParseContentLine(text);
      // The first line that cannot be parsed rejects the card. No property has been stored by
      // then, so the entry carries none.
      if (!content) {
        entry.problem = VcardReader::Problem::kMalformed;
        entry.problemLine = number;
        return;
      }
      if (content->name == "VERSION" && !haveVersion) {
        version = std::string(TrimBlanks(content->value));
        haveVersion = true;
      } else if (content->name != "AGENT" || !IsAgentCard(text)) {
        raw.push_back(*content);
      }
    }
    if (!haveVersion) version = "2.1";  // old writers leave it out
    if (version != "2.1" && version != "3.0" && version != "4.0") {
      entry.problem = VcardReader::Problem::kUnsupportedVersion;
      entry.problemLine = entry.line;
      return;
    }
    entry.card.version = version;
    // Decoding waits for a second pass, because VERSION may stand anywhere in the card and decides
    // how parameters are read.
    for (const ContentLine& content : raw) {
      entry.card.properties.push_back(DecodeProperty(content, version == "4.0"));
    }
  }

  const std::vector<PhysicalLine>& lines_;
  // Index of the first line not yet consumed; it only moves forward.
  std::size_t next_ = 0;
};

}  // namespace

std::vector<VcardReader::Entry> VcardReader::Read(std::string_view bytes) {
  // The text and the lines are named locals because the lines view the text and the parser refers
  // to the lines until ReadAll returns.
  const std::string text = FileText(bytes);
  const std::vector<PhysicalLine> lines = SplitLines(text);
  return CardParser(lines).ReadAll();
}

}  // namespace lumo
