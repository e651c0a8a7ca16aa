/*
 * Checks the REGEDIT4 text format in both directions: Regedit4Reader fills a RegistryStore from
 * text, and Regedit4Writer turns a store back into text. One canonical text serves as input and as
 * expected output, so reading and writing are checked against each other down to the byte. Looser
 * spellings are compared by writing them out again in canonical form. Other tests feed damaged
 * text and check the count, the number and the kind of the bad lines, as well as what still
 * reached the store.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/regedit4_reader.h"
#include "platform/registry/regedit4_writer.h"
#include "platform/registry/registry_store.h"

namespace lumo {
namespace {

// Drops each carriage return, which turns the CRLF text into one with plain line feeds.
std::string Lf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

// Copies by length and not up to a terminator, so zero bytes inside the text survive.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Everything the format allows in one file, in the writer's own form.
const std::string kCanonical =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_USERS\\.Default\\Software\\Test]\r\n"
    "@=\"default\"\r\n"
    "\"Path\"=\"C:\\\\Lumo \\\"neu\\\"\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Bits\"=hex:01,ff,00\r\n"
    "\"Empty\"=hex:\r\n"
    "\"Expand\"=hex(2):25,50,41,54,48,25,00\r\n"
    "\"Multi\"=hex(7):61,00,62,00,00\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Stra\\\"nge\\\\name\"=\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Versi\xF3n]\r\n"
    "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
    "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\r\n"
    "  2f,30,31\r\n"
    "\r\n";

TEST(Regedit4, ReadsEveryFormAndWritesItBackUnchanged) {
  RegistryStore store;
  Regedit4ReadResult result = Regedit4Reader::Read(kCanonical, store);
  ASSERT_TRUE(result.Ok());
  ASSERT_EQ(store.KeyCount(), 2u);

  const RegistryKey* key = store.FindKey("HKEY_USERS\\.Default\\Software\\Test");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->ValueCount(), 9u);
  // The "@" line is the key's default value, kept under the empty name and counted like the
  // others: eight named values and this one make nine.
  EXPECT_EQ(key->ValueAt(0)->name, "");
  EXPECT_EQ(key->ValueAt(0)->TextUtf8(), "default");
  EXPECT_EQ(key->Find("Path")->TextUtf8(), "C:\\Lumo \"neu\"");
  EXPECT_EQ(key->Find("Path")->data.back(), 0);  // REG_SZ keeps its terminator
  EXPECT_EQ(key->Find("Count")->type, kRegDword);
  EXPECT_EQ(key->Find("Count")->FirstDword(), 42u);
  EXPECT_EQ(key->Find("Bits")->data, (std::vector<std::uint8_t>{1, 0xFF, 0}));
  EXPECT_TRUE(key->Find("Empty")->data.empty());
  EXPECT_EQ(key->Find("Expand")->type, kRegExpandSz);
  EXPECT_EQ(key->Find("Multi")->type, kRegMultiSz);
  EXPECT_EQ(key->Find("Big")->type, kRegQword);
  EXPECT_NE(key->Find("Stra\"nge\\name"), nullptr);

  const RegistryKey* wrapped = store.FindKey("HKEY_LOCAL_MACHINE\\Software\\Versión");
  ASSERT_NE(wrapped, nullptr);
  // The three wrapped lines hold 22, 25 and 3 bytes. They count up from 00, so index 49 holds
  // 0x31.
  ASSERT_EQ(wrapped->Find("Long")->data.size(), 50u);
  EXPECT_EQ(wrapped->Find("Long")->data[49], 0x31);

  // Comparing the whole text also covers the order of keys and values, the escapes, the wrapping
  // and the line ends.
  EXPECT_EQ(Regedit4Writer::Write(store), kCanonical);
}

TEST(Regedit4, LineEndsCommentsAndLooseSpellingReadTheSame) {
  RegistryStore canonical;
  Regedit4Reader::Read(kCanonical, canonical);
  // Both variants below are judged by what the writer makes of them, so differences in spelling
  // vanish and only differences in content remain.
  const std::string expected = Regedit4Writer::Write(canonical);

  RegistryStore lf;
  ASSERT_TRUE(Regedit4Reader::Read(Lf(kCanonical), lf).Ok());
  EXPECT_EQ(Regedit4Writer::Write(lf), expected);

  // Varies what a hand-edited file may vary: the case of header, root key, type names and digits,
  // spaces around tokens, a backslash at the end of a path, missing leading zeros, a comma after
  // the last byte, other wrapping points and a tab as indentation.
  const std::string loose =
      "regedit4\n"
      "; exported by hand\n"
      "\n"
      "  [hkey_users\\.Default\\Software\\Test\\]  \n"
      "@ = \"default\"\n"
      "\"Path\"=\"C:\\\\Lumo \\\"neu\\\"\"\n"
      "\"Count\"=DWORD:2A\n"
      "\"Bits\"=hex: 1, FF ,0,\n"
      "\"Empty\"=hex:\n"
      "\"Expand\"=hex(2):25,50,41,\\\n"
      "\t54,48,25,00\n"
      "\"Multi\"=hex(7):61,00,62,00,00\n"
      "\"Big\"=hex(B):01,00,00,00,00,00,00,00\n"
      "\"Stra\\\"nge\\\\name\"=\"\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Versi\xF3n]\n"
      "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
      "  18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,30,31\n";
  RegistryStore other;
  Regedit4ReadResult result = Regedit4Reader::Read(loose, other);
  EXPECT_TRUE(result.Ok()) << "first bad line " << result.firstBadLine;
  EXPECT_EQ(Regedit4Writer::Write(other), expected);
}

TEST(Regedit4, UnescapedBackslashesOfAHandWrittenPathAreKept) {
  RegistryStore store;
  // Here the backslash stands before "L", which is neither a quote nor a second backslash, so it
  // is not an escape and has to stay in the text.
  ASSERT_TRUE(
      Regedit4Reader::Read("REGEDIT4\n[HKEY_USERS\\A]\n\"File\"=\"C:\\Lumo.txt\"\n", store).Ok());
  EXPECT_EQ(store.FindKey("HKEY_USERS\\A")->Find("File")->TextUtf8(), "C:\\Lumo.txt");
}

TEST(Regedit4, DeletionsRemoveWhatTheTextDefinedBefore) {
  RegistryStore store;
  // Lines take effect in order, so the deletions come last. The key is opened a second time to
  // delete "drop", which matches "Drop" without regard to case; deleting a value that does not
  // exist is no error. Of the four keys, the last line removes Sub and Deeper, which leaves two.
  const std::string text =
      "REGEDIT4\n"
      "[HKEY_USERS\\Lumo]\n\"Keep\"=\"1\"\n\"Drop\"=\"2\"\n"
      "[HKEY_USERS\\Lumo\\Sub]\n\"A\"=\"3\"\n"
      "[HKEY_USERS\\Lumo\\Sub\\Deeper]\n"
      "[HKEY_USERS\\Lumo Sub]\n\"B\"=\"4\"\n"
      "[HKEY_USERS\\Lumo]\n\"drop\"=-\n\"NeverThere\"=-\n"
      "[-HKEY_USERS\\Lumo\\SUB]\n";
  ASSERT_TRUE(Regedit4Reader::Read(text, store).Ok());
  const RegistryKey* lumo = store.FindKey("HKEY_USERS\\Lumo");
  ASSERT_NE(lumo, nullptr);
  EXPECT_EQ(lumo->ValueCount(), 1u);
  EXPECT_NE(lumo->Find("Keep"), nullptr);
  EXPECT_EQ(store.FindKey("HKEY_USERS\\Lumo\\Sub"), nullptr);
  EXPECT_EQ(store.FindKey("HKEY_USERS\\Lumo\\Sub\\Deeper"), nullptr);
  EXPECT_NE(store.FindKey("HKEY_USERS\\Lumo Sub"), nullptr);  // same prefix, not below
  EXPECT_EQ(store.KeyCount(), 2u);
}

// The line is a std::string and not a C string because one case holds a zero byte.
struct BadLineCase {
  std::string line;
  Regedit4Problem problem;
};

class Regedit4BadLine : public testing::TestWithParam<BadLineCase> {};

// Each bad line is skipped and reported with its number; the lines around it still count.
TEST_P(Regedit4BadLine, IsSkippedAndReported) {
  // The header, an empty line, the key and "Before" come first, which makes the tested line number
  // 5. The key line is repeated after it because a rejected key line leaves the values that follow
  // without a key, and these would count as bad lines too.
  const std::string text = std::string("REGEDIT4\r\n\r\n[HKEY_USERS\\A]\r\n\"Before\"=\"1\"\r\n") +
                           GetParam().line + "\r\n[HKEY_USERS\\A]\r\n\"After\"=\"2\"\r\n";
  RegistryStore store;
  Regedit4ReadResult result = Regedit4Reader::Read(text, store);
  EXPECT_TRUE(result.isRegedit4);
  EXPECT_EQ(result.badLines, 1u);
  EXPECT_EQ(result.firstBadLine, 5u);
  EXPECT_EQ(result.firstProblem, GetParam().problem);
  const RegistryKey* key = store.FindKey("HKEY_USERS\\A");
  ASSERT_NE(key, nullptr);
  EXPECT_NE(key->Find("Before"), nullptr);
  EXPECT_NE(key->Find("After"), nullptr);
}

// The cases go from key lines to value names to value data. Some sit just past a limit: nine
// digits for a dword, and 100 for a hex byte, whose highest value is ff. In "Name="x" the name
// runs up to the quote before x, so no equals sign follows it. The last case gives its length, 12,
// because the string would otherwise end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Regedit4BadLine,
    testing::Values(BadLineCase{"[HKEY_USERS\\B", Regedit4Problem::kBadKeyLine},
                    BadLineCase{"[HKEY_USERS\\B] trailing", Regedit4Problem::kBadKeyLine},
                    BadLineCase{"[HKEY_NOWHERE\\B]", Regedit4Problem::kBadKeyPath},
                    BadLineCase{"[]", Regedit4Problem::kBadKeyPath},
                    BadLineCase{"[-HKLM\\B]", Regedit4Problem::kBadKeyPath},
                    BadLineCase{"garbage", Regedit4Problem::kUnknownLine},
                    BadLineCase{"\"Name\" \"x\"", Regedit4Problem::kBadValueName},
                    BadLineCase{"\"Name=\"x\"", Regedit4Problem::kBadValueName},
                    BadLineCase{"\"Name", Regedit4Problem::kBadValueName},
                    BadLineCase{"\"Name\"=\"unterminated", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=\"x\" trailing", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=dword:123456789", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=dword:", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=hex:0g", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=hex:100", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=hex:00,,01", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=hex(zz):00", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=word:5", Regedit4Problem::kBadValueData},
                    BadLineCase{"\"Name\"=", Regedit4Problem::kBadValueData},
                    // The next line is a key line, not a continuation: it still counts.
                    BadLineCase{"\"Name\"=hex:00,\\", Regedit4Problem::kUnfinishedContinuation},
                    BadLineCase{"\"Na\rme\"=\"x\"", Regedit4Problem::kBadValueName},
                    BadLineCase{std::string("\"Name\"=\"x\0y\"", 12), Regedit4Problem::kZeroByte}));

TEST(Regedit4, ValuesWithoutAValidKeyAreCountedAsLost) {
  RegistryStore store;
  Regedit4ReadResult result = Regedit4Reader::Read(
      "REGEDIT4\n\"Orphan\"=\"1\"\n[HKEY_NOWHERE]\n\"A\"=\"1\"\n\"B\"=hex:00,\\\n  01\n", store);
  EXPECT_EQ(result.badLines, 4u);
  EXPECT_EQ(result.firstBadLine, 2u);
  EXPECT_EQ(result.firstProblem, Regedit4Problem::kValueOutsideKey);
  EXPECT_EQ(store.KeyCount(), 0u);
}

TEST(Regedit4, WrappedHexAtTheEndOfATruncatedTextIsReported) {
  RegistryStore store;
  Regedit4ReadResult result = Regedit4Reader::Read(
      "REGEDIT4\n[HKEY_USERS\\A]\n\"Ok\"=\"1\"\n\"Cut\"=hex:00,01,\\\n  02,\\", store);
  EXPECT_EQ(result.badLines, 1u);
  EXPECT_EQ(result.firstBadLine, 4u);
  EXPECT_EQ(result.firstProblem, Regedit4Problem::kUnfinishedContinuation);
  EXPECT_EQ(store.FindKey("HKEY_USERS\\A")->ValueCount(), 1u);
}

TEST(Regedit4, TextsThatAreNotRegedit4AreNotReadAtAll) {
  // Covers an empty text, a header that is not at the start, the header of another format, UTF-16
  // with its byte-order mark, and key lines with no header. The explicit lengths keep the zero
  // bytes in the strings.
  for (std::string text :
       {std::string(), std::string("\x00\x01\x02REGEDIT4", 11),
        std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\A]\r\n"),
        std::string("\xFF\xFER\0E\0G\0", 8), std::string("[HKEY_USERS\\A]\n\"x\"=\"1\"\n")}) {
    RegistryStore store;
    Regedit4ReadResult result = Regedit4Reader::Read(text, store);
    EXPECT_FALSE(result.isRegedit4);
    EXPECT_EQ(result.firstProblem, Regedit4Problem::kNotRegedit4);
    EXPECT_EQ(store.KeyCount(), 0u);
  }
}

TEST(Regedit4, DataTheShortFormsCannotHoldIsWrittenAsTypedHex) {
  RegistryStore store;
  RegistryKey* key = store.CreateKey("HKEY_USERS\\A");
  // The quoted form implies one terminator at the end and has to fit on one line. It can therefore
  // not express a missing terminator, a line break, a zero in the middle or a string of no bytes
  // at all, which differs from "" with its single zero. Likewise dword: stands for exactly four
  // bytes, and 0x12345 has no short form of its own.
  key->Set({"NoZero", kRegSz, Bytes("ab")});
  key->Set({"TwoLines", kRegSz, Bytes(std::string("a\r\nb\0", 5))});
  key->Set({"InnerZero", kRegSz, Bytes(std::string("a\0b\0", 4))});
  key->Set({"Nothing", kRegSz, {}});
  key->Set({"ShortDword", kRegDword, {1, 2}});
  key->Set({"Odd", 0x12345, {7}});
  const std::string text = Regedit4Writer::Write(store);
  EXPECT_NE(text.find("\"NoZero\"=hex(1):61,62\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"TwoLines\"=hex(1):61,0d,0a,62,00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"InnerZero\"=hex(1):61,00,62,00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Nothing\"=hex(1):\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"ShortDword\"=hex(4):01,02\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Odd\"=hex(12345):07\r\n"), std::string::npos);

  RegistryStore back;
  ASSERT_TRUE(Regedit4Reader::Read(text, back).Ok());
  const RegistryKey* read = back.FindKey("HKEY_USERS\\A");
  // Name, type and data have to match at each index, so the round trip may neither repair the odd
  // data nor change the order.
  for (std::size_t i = 0; i < key->ValueCount(); ++i)
    EXPECT_EQ(*read->ValueAt(i), *key->ValueAt(i));
}

TEST(Regedit4, LongHexWrapsWithinEightyColumnsAndReadsBack) {
  RegistryStore store;
  std::vector<std::uint8_t> data(1000);
  // The cast keeps the low byte, so the pattern runs through varied values: index 37 gives 259,
  // stored as 3.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // A 70-character name in quotes followed by "=hex:" takes 77 columns, which leaves just three on
  // the first line.
  store.CreateKey("HKEY_USERS\\A")->Set({std::string(70, 'n'), kRegBinary, data});
  const std::string text = Regedit4Writer::Write(store);
  std::size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    // Relies on each line, the last one included, ending in CRLF; the two characters are not
    // counted as columns.
    std::size_t end = text.find("\r\n", start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 2;
    ++lines;
  }
  // A byte and its comma take three columns, so 1000 bytes cannot fit on fewer than 38 lines; key,
  // header and empty lines come on top. This shows that the data was really wrapped.
  EXPECT_GT(lines, 40);
  RegistryStore back;
  ASSERT_TRUE(Regedit4Reader::Read(text, back).Ok());
  EXPECT_EQ(back.FindKey("HKEY_USERS\\A")->ValueAt(0)->data, data);
}

}  // namespace
}  // namespace lumo
