#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(CodePage, RoundTripsSpanishAndGermanLetters) {
  const std::string text = "Müller, Peña Ñandú ß";
  for (CodePage page : {CodePage::Cp850, CodePage::Cp1252}) {
    std::string bytes = FromUtf8(text, page);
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

TEST(CodePage, TruncatesByCharacters) {
  EXPECT_EQ(TruncateToBytes("Peña", 3), "Peñ");
  EXPECT_EQ(TruncateToBytes("abc", 10), "abc");
}

}  // namespace
}  // namespace lumo
