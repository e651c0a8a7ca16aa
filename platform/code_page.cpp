#include "platform/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace lumo {

namespace {

const char* IconvName(CodePage page) {
  return page == CodePage::Cp850 ? "CP850" : "CP1252";
}

// Converts with iconv; an unconvertible or invalid input byte sequence is
// replaced by '?' and conversion goes on with the next byte.
std::string Convert(std::string_view input, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  out.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input character.
      out.push_back('?');
      if (std::string_view(to) != "UTF-8") {
        // Skip the offending character: its lead byte and any continuation bytes.
        ++in;
        --inLeft;
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
          ++in;
          --inLeft;
        }
      } else {
        ++in;
        --inLeft;
      }
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

// What iconv makes of each byte of a code page, and of each character it
// makes, asked once: both code pages take one byte per character and keep no
// state, so a text converts character by character exactly as it does whole,
// without opening a converter per text (the tables read thousands of fields).
class PageTable {
 public:
  explicit PageTable(CodePage page) {
    const char* name = IconvName(page);
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      utf8_[b] = Convert(std::string_view(&byte, 1), name, "UTF-8");
      // A byte the code page lacks reads as '?'; '?' itself writes as '?'.
      if (utf8_[b] == "?" && b != '?') continue;
      const std::string back = Convert(utf8_[b], "UTF-8", name);
      if (back.size() == 1) bytes_.emplace(Pack(utf8_[b]), back[0]);
    }
  }
  const std::string& Utf8Of(unsigned char byte) const { return utf8_[byte]; }
  // The byte of one UTF-8 character (its encoding packed by Pack), when the
  // code page has it.
  bool ByteOf(std::uint32_t packed, char* byte) const {
    auto it = bytes_.find(packed);
    if (it == bytes_.end()) return false;
    *byte = it->second;
    return true;
  }
  static std::uint32_t Pack(std::string_view character) {
    std::uint32_t packed = 0;
    for (unsigned char c : character) packed = (packed << 8) | c;
    return packed;
  }

 private:
  std::array<std::string, 256> utf8_;
  std::unordered_map<std::uint32_t, char> bytes_;
};

const PageTable& TableOf(CodePage page) {
  static const PageTable cp850(CodePage::Cp850);
  static const PageTable cp1252(CodePage::Cp1252);
  return page == CodePage::Cp850 ? cp850 : cp1252;
}

// The length of the UTF-8 character a lead byte begins; 0 for a byte that
// begins none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 0;
}

bool IsAscii(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii &= c < 0x80;
  return ascii;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, CodePage from) {
  if (IsAscii(bytes)) return std::string(bytes);
  const PageTable& table = TableOf(from);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) out += table.Utf8Of(c);
  return out;
}

std::string FromUtf8(std::string_view utf8, CodePage to) {
  if (IsAscii(utf8)) return std::string(utf8);
  // Character by character while each is one the code page has; any other
  // text (an invalid sequence, a character it lacks) goes to iconv whole.
  const PageTable& table = TableOf(to);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[at]));
    char byte = 0;
    if (length == 0 || at + length > utf8.size() ||
        !table.ByteOf(PageTable::Pack(utf8.substr(at, length)), &byte)) {
      return Convert(utf8, "UTF-8", IconvName(to));
    }
    out.push_back(byte);
    at += length;
  }
  return out;
}

std::string TruncateToBytes(std::string_view utf8, std::size_t maxBytes) {
  std::size_t chars = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (chars == maxBytes) return std::string(utf8.substr(0, pos));
    unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    pos += len;
    ++chars;
  }
  return std::string(utf8);
}

namespace {

// The length of the well-formed UTF-8 sequence at bytes[i]; 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i) {
  struct Form {
    unsigned char firstLead, lastLead;
    std::size_t length;
    char32_t min;
    unsigned char leadBits;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return 1;
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (lead >= f.firstLead && lead <= f.lastLead) form = &f;
  }
  if (form == nullptr || bytes.size() - i < form->length) return 0;
  char32_t code = lead & form->leadBits;
  for (std::size_t k = 1; k < form->length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < form->min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return form->length;
}

// iconv passes some ill-formed UTF-8 through: such bytes become '?'.
std::string WellFormedUtf8(std::string text) {
  if (IsValidUtf8(text)) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i);
    if (length == 0) {
      out += '?';
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view charset) {
  // Only plain names reach iconv: it takes option suffixes ("//IGNORE") and
  // looks names up in its module list.
  if (charset.empty() || charset.size() > 40) return std::nullopt;
  for (char c : charset) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':';
    if (!plain) return std::nullopt;
  }
  const std::string name(charset);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv_close(cd);
  return WellFormedUtf8(Convert(bytes, name.c_str(), "UTF-8"));
}

}  // namespace lumo
