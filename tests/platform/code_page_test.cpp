/*
 * Checks text conversion between UTF-8 and the single-byte code pages, using fixed samples first
 * and then iconv as an independent reference for all 256 byte values. The later tests cover
 * cutting a text to a byte limit, recognising well-formed UTF-8 and converting from a character
 * set given by name. Text that cannot be converted must come out as question marks, while an
 * unusable set name gives no result.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <utility>

namespace lumo {
namespace {

TEST(CodePage, RoundTripsSpanishAndGermanLetters) {
  const std::string text = "Müller, Peña Ñandú ß";
  for (CodePage page : {CodePage::Cp850, CodePage::Cp1252}) {
    std::string bytes = FromUtf8(text, page);
    // The text has 20 characters, five of them two bytes long in UTF-8, so 25 bytes shrink to 20.
    EXPECT_EQ(bytes.size(), 20u);
    EXPECT_EQ(ToUtf8(bytes, page), text);
  }
  EXPECT_EQ(FromUtf8("ü", CodePage::Cp850), "\x81");
  EXPECT_EQ(FromUtf8("ü", CodePage::Cp1252), "\xFC");
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(FromUtf8("a€b", CodePage::Cp850), "a?b");
  EXPECT_EQ(FromUtf8("x\xFFy", CodePage::Cp1252), "x?y");  // invalid UTF-8
}

// One conversion by iconv itself, or nothing when it refuses the text.
std::optional<std::string> ByIconv(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  std::string in = text;
  std::string out(64, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // iconv moves the pointers and lowers the counts as it goes, so outLeft ends as the unused part
  // of the 64 bytes: two bytes written leave 62, and the resize below gives 2.
  const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

// Every byte of both code pages, in a text with other letters, converts as
// iconv converts it, and back; characters they lack become '?'.
TEST(CodePage, EveryByteConvertsAsIconvConvertsIt) {
  for (auto [page, name] : {std::pair{CodePage::Cp850, "CP850"}, {CodePage::Cp1252, "CP1252"}}) {
    // The byte under test stands between an accented letter and a plain one, so a wrong conversion
    // of its neighbours shows too.
    const std::string accented = FromUtf8("ñ", page);
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::optional<std::string> utf8 = ByIconv(byte, name, "UTF-8");
      const std::string read = ToUtf8(accented + byte + "a", page);
      EXPECT_EQ(read, "ñ" + utf8.value_or("?") + "a") << name << " " << b;
      // The way back is compared only where iconv itself returns to the same byte.
      if (utf8 && ByIconv(*utf8, "UTF-8", name) == byte) {
        EXPECT_EQ(FromUtf8("ñ" + *utf8 + "a", page), accented + byte + "a") << name << " " << b;
      }
    }
    EXPECT_EQ(FromUtf8("ñ\xE4\xB8\x80x", page), accented + "?x");  // U+4E00
    EXPECT_EQ(FromUtf8("ñ\xC3", page), accented + "?");            // cut short
  }
}

TEST(CodePage, TruncatesByCharacters) {
  // "Peñ" is four bytes in UTF-8, so the limit of 3 counts one byte per character, as in a
  // single-byte page.
  EXPECT_EQ(TruncateToBytes("Peña", 3), "Peñ");
  EXPECT_EQ(TruncateToBytes("abc", 10), "abc");
}

TEST(CodePage, TellsWellFormedUtf8) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"Peña €", true},
      {"\xF0\x9F\x93\x9E", true},
      {"M\xFCller", false},
      {"\xC3", false},
      {"\xC0\xAF", false},  // overlong
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},  // surrogate, above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePage, ConvertsNamedCharacterSets) {
  EXPECT_EQ(CharsetToUtf8("M\xFCller", "ISO-8859-1"), "Müller");
  EXPECT_EQ(CharsetToUtf8("\x80 5", "windows-1252"), "€ 5");
  // The literal is split because "a" is a hex digit and would otherwise be taken into the \xB1
  // escape.
  EXPECT_EQ(CharsetToUtf8("Pe\xC3\xB1"
                          "a",
                          "utf-8"),
            "Peña");
  EXPECT_EQ(CharsetToUtf8("\x93\x8C\x8B\x9E", "Shift_JIS"), "東京");
  // F5 cannot start a UTF-8 sequence, so each of the four bytes gives its own question mark; the
  // cut-off C3 gives the fifth.
  EXPECT_EQ(CharsetToUtf8("a\xF5\xA9\xBA\xAD"
                          "b\xC3",
                          "UTF-8"),
            "a????b?");  // always well-formed
  EXPECT_EQ(CharsetToUtf8("x", "NO-SUCH-SET"), std::nullopt);
  // Names with iconv's option suffixes or odd characters are not passed on.
  EXPECT_EQ(CharsetToUtf8("x", "UTF-8//IGNORE"), std::nullopt);
  EXPECT_EQ(CharsetToUtf8("x", ""), std::nullopt);
}

}  // namespace
}  // namespace lumo
