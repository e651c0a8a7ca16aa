/*
 * Whole vCard texts are read by VcardReader::Read and the resulting cards compared with tables of
 * expected values, types, parameters and problems. Card builds a well-formed card around a body,
 * OnlyCard reads a text that must hold one sound card, and Find picks a property from it. The
 * structure test calls Read itself, because it expects broken entries next to good ones. Some
 * inputs avoid Card to control line ends, encoding or missing lines.
 */
#include "addressbook/vcard_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

using Problem = VcardReader::Problem;

std::string Card(const std::string& version, const std::string& body) {
  return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

// The one card of the text; an empty card (and a test failure) otherwise.
VcardCard OnlyCard(const std::string& text) {
  std::vector<VcardReader::Entry> entries = VcardReader::Read(text);
  EXPECT_EQ(entries.size(), 1u) << text;
  // EXPECT_EQ does not leave the function, so this guard keeps entries[0] from being read in an
  // empty vector.
  if (entries.size() != 1) return {};
  EXPECT_EQ(entries[0].problem, Problem::kNone)
      << "line " << entries[0].problemLine << ": " << text;
  return entries[0].card;
}

// The pointer refers into the card passed in, so callers keep that card in a variable for as long
// as they use the result. Names are compared exactly and the first match is returned; "item1.tel"
// is found as "TEL" because the reader has removed the group and raised the case.
const VcardProperty* Find(const VcardCard& card, const std::string& name) {
  for (const VcardProperty& p : card.properties) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Components count from 0. A structured value such as N is split at its semicolons, while NOTE
// keeps them and is read whole as component 0.
struct ValueCase {
  const char* what;
  std::string text;  // a whole file
  const char* property;
  std::size_t component;
  std::string expected;
};

// The order of decoding matters. Unfolding works on bytes: in "Pe\xC3", line break, blank, "\xB1a"
// the two halves of ñ must meet before UTF-8 is decoded. Quoted-printable and base64 come before
// the character set, so "J=FCrgen" first gives the byte FC and then ü. Some literals are split
// after a hex escape because C++ would otherwise take a following "a" as another hex digit.
TEST(VcardReader, DecodesValues) {
  const ValueCase cases[] = {
      {"folded with a blank", Card("3.0", "NOTE:one \r\n two\r\n"), "NOTE", 0, "one two"},
      {"folded with a tab", Card("3.0", "NOTE:ab\r\n\tcd\r\n"), "NOTE", 0, "abcd"},
      {"folding splits a character",
       Card("4.0",
            "FN:Pe\xC3\r\n \xB1"
            "a\r\n"),
       "FN", 0, "Peña"},
      {"lines ending with LF", "BEGIN:VCARD\nVERSION:3.0\nNOTE:x\n y\nEND:VCARD\n", "NOTE", 0,
       "xy"},
      {"lines ending with CR", "BEGIN:VCARD\rVERSION:3.0\rNOTE:x\r y\rEND:VCARD\r", "NOTE", 0,
       "xy"},
      {"quoted-printable with a soft line break",
       Card("2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two\r\n"), "NOTE", 0,
       "Line one\r\nLine two"},
      {"soft line break keeps the blank after it",
       Card("2.1", "NOTE;QUOTED-PRINTABLE:one=\r\n two\r\n"), "NOTE", 0, "one two"},
      {"quoted-printable named alone", Card("2.1", "NOTE;QUOTED-PRINTABLE:a=3Db=\r\n\r\n"), "NOTE",
       0, "a=b"},
      {"quoted-printable UTF-8",
       Card("2.1", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"), "FN",
       0, "Jürgen Müller"},
      {"quoted-printable Latin-1",
       Card("2.1", "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen\r\n"), "FN", 0,
       "Jürgen"},
      {"broken quoted-printable stays", Card("2.1", "NOTE;QUOTED-PRINTABLE:50=% =G1\r\n"), "NOTE",
       0, "50=% =G1"},
      {"8-bit Latin-1 by CHARSET", Card("2.1", "N;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\n"), "N",
       1, "Jürgen"},
      {"8-bit without CHARSET, not UTF-8",
       Card("2.1",
            "FN:Pe\xF1"
            "a \x80\r\n"),
       "FN", 0, "Peña €"},
      {"UTF-8 without CHARSET", Card("3.0", "FN:Peña 東京\r\n"), "FN", 0, "Peña 東京"},
      {"an unknown CHARSET falls back",
       Card("2.1",
            "FN;CHARSET=X-NONE:Pe\xF1"
            "a\r\n"),
       "FN", 0, "Peña"},
      // Shift_JIS has backslash bytes inside characters (0x95 0x5C is one):
      // the character set is decoded before the escapes.
      {"Shift_JIS", Card("2.1", "N;CHARSET=SHIFT_JIS:\x95\x5C;\x93\x8C\x8B\x9E\r\n"), "N", 1,
       "東京"},
      {"Shift_JIS backslash byte", Card("2.1", "N;CHARSET=SHIFT_JIS:\x95\x5C;x\r\n"), "N", 0, "表"},
      {"escapes", Card("3.0", "NOTE:a\\nb\\Nc\\, d\\; e\\\\ f\\: g\r\n"), "NOTE", 0,
       "a\nb\nc, d; e\\ f: g"},
      {"other backslashes stay", Card("3.0", "NOTE:C:\\temp\\x\r\n"), "NOTE", 0, "C:\\temp\\x"},
      {"escaped semicolon inside a component", Card("3.0", "N:P\\;G;J\r\n"), "N", 0, "P;G"},
      {"component after the escaped semicolon", Card("3.0", "N:P\\;G;J\r\n"), "N", 1, "J"},
      {"semicolon of a text value", Card("3.0", "NOTE:a;b\r\n"), "NOTE", 0, "a;b"},
      {"group and lower case names", Card("3.0", "item1.tel;type=pref:123\r\n"), "TEL", 0, "123"},
      {"colon inside a quoted parameter", Card("4.0", "TEL;X-A=\"a:b;c\":42\r\n"), "TEL", 0, "42"},
      {"base64 lines of their own",
       Card("2.1", "PHOTO;ENCODING=BASE64;TYPE=JPEG:QUJD\r\nREVG\r\n\r\nFN:After\r\n"), "PHOTO", 0,
       "ABCDEF"},
      {"after the base64 lines", Card("2.1", "PHOTO;BASE64:QUJD\r\nREVG\r\n\r\nFN:After\r\n"), "FN",
       0, "After"},
      {"3.0 base64 folded", Card("3.0", "PHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n REVG\r\nFN:X\r\n"),
       "PHOTO", 0, "ABCDEF"},
      {"base64 text", Card("2.1", "FN;CHARSET=ISO-8859-1;ENCODING=BASE64:UGXxYQ==\r\n"), "FN", 0,
       "Peña"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF" + Card("3.0", "FN:Ana\r\n"), "FN", 0, "Ana"},
      {"blank lines inside the card", Card("3.0", "\r\nFN:Ana\r\n\r\n"), "FN", 0, "Ana"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    VcardCard card = OnlyCard(c.text);
    const VcardProperty* p = Find(card, c.property);
    // A missing property ends the whole test, not just this case, because p is dereferenced next.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Component(c.component), c.expected);
  }
}

// Four files are built from one text: both byte orders, with and without a byte order mark.
// Without the mark the order has to be found from the bytes themselves, as "B" is 42 00 in one and
// 00 42 in the other.
TEST(VcardReader, ReadsUtf16Files) {
  const std::u16string text = u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Peña\r\nEND:VCARD\r\n";
  for (bool withMark : {true, false}) {
    std::string le = withMark ? "\xFF\xFE" : "";
    std::string be = withMark ? "\xFE\xFF" : "";
    for (char16_t c : text) {
      // The text has no surrogate pairs, so a unit is a character: ñ (00F1) becomes F1 00 in
      // little endian and 00 F1 in big endian.
      le += static_cast<char>(c & 0xFF);
      le += static_cast<char>(c >> 8);
      be += static_cast<char>(c >> 8);
      be += static_cast<char>(c & 0xFF);
    }
    for (const std::string& file : {le, be}) {
      const VcardCard card = OnlyCard(file);
      const VcardProperty* fn = Find(card, "FN");
      ASSERT_NE(fn, nullptr);
      EXPECT_EQ(fn->Component(0), "Peña");
    }
  }
}

// Expected types are in upper case and in the order written, the value type is in lower case, and
// preference 0 means not preferred.
struct ParameterCase {
  const char* version;
  const char* line;
  std::vector<std::string> types;
  int preference;
  const char* valueType;
};

// A bare PREF in 2.1 and type=pref in 3.0 both become preference 1 and disappear from the types.
// Version 4.0 gives a number, so PREF=40 stays 40, while 0 and "x" count as no preference. Bare
// words that name an encoding or a value type, such as URL, are not types either.
TEST(VcardReader, TakesTypesAndPreferenceAsEachVersionWritesThem) {
  const ParameterCase cases[] = {
      {"2.1", "TEL;WORK;VOICE:1", {"WORK", "VOICE"}, 0, ""},
      {"2.1", "TEL;PREF;HOME:1", {"HOME"}, 1, ""},
      {"2.1", "TEL;TYPE=WORK;FAX:1", {"WORK", "FAX"}, 0, ""},
      {"2.1", "TEL;CELL;ENCODING=QUOTED-PRINTABLE:1", {"CELL"}, 0, ""},
      {"2.1", "PHOTO;URL:http://x", {}, 0, "url"},
      {"3.0", "TEL;TYPE=WORK,VOICE:1", {"WORK", "VOICE"}, 0, ""},
      {"3.0", "TEL;type=cell;type=pref:1", {"CELL"}, 1, ""},
      {"3.0", "TEL;TYPE=\"work\",\"fax\":1", {"WORK", "FAX"}, 0, ""},
      {"4.0", "TEL;VALUE=uri;TYPE=\"voice,work\";PREF=1:tel:1", {"VOICE", "WORK"}, 1, "uri"},
      {"4.0", "TEL;PREF=40;TYPE=home:1", {"HOME"}, 40, ""},
      {"4.0", "TEL;PREF=0;TYPE=home:1", {"HOME"}, 0, ""},  // out of range: not preferred
      {"4.0", "TEL;PREF=x:1", {}, 0, ""},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.line);
    VcardCard card = OnlyCard(Card(c.version, std::string(c.line) + "\r\n"));
    // BEGIN, VERSION and END are not kept as properties, so the line under test stands alone at
    // index 0.
    ASSERT_EQ(card.properties.size(), 1u);
    const VcardProperty& p = card.properties[0];
    EXPECT_EQ(p.types, c.types);
    EXPECT_EQ(p.preference, c.preference);
    EXPECT_EQ(p.valueType, c.valueType);
  }
}

// Inside the quotes ^' stands for a quotation mark, ^n for a newline and ^^ for a caret, so
// ^'hi^'^n^^ gives "hi", a newline and ^. The parameter is written x-label but looked up in upper
// case.
TEST(VcardReader, KeepsOtherParametersWithTheCaretEscapesOf40) {
  VcardCard card = OnlyCard(Card("4.0", "NOTE;x-label=\"say ^'hi^'^n^^\";LANGUAGE=es:x\r\n"));
  ASSERT_EQ(card.properties.size(), 1u);
  ASSERT_NE(card.properties[0].Parameter("X-LABEL"), nullptr);
  EXPECT_EQ(*card.properties[0].Parameter("X-LABEL"), "say \"hi\"\n^");
  EXPECT_EQ(*card.properties[0].Parameter("LANGUAGE"), "es");
}

struct Outcome {
  Problem problem;
  long line;  // the entry's line, or for a malformed entry the line of the fault
};

struct StructureCase {
  const char* what;
  std::string text;
  std::vector<Outcome> outcomes;
};

TEST(VcardReader, IsStrictAboutTheStructureAndGoesOnWithTheNextCard) {
  const std::string ok = Card("3.0", "FN:A\r\n");  // four lines
  const StructureCase cases[] = {
      {"an empty file", "", {}},
      {"blank lines only", "\r\n \r\n", {}},
      {"two cards", ok + ok, {{Problem::kNone, 1}, {Problem::kNone, 5}}},
      {"the last card does not end",
       ok + "BEGIN:VCARD\r\nFN:B\r\n",
       {{Problem::kNone, 1}, {Problem::kMalformed, 5}}},
      {"a card without an end before another",
       "BEGIN:VCARD\r\nFN:B\r\n" + ok,
       {{Problem::kMalformed, 3}, {Problem::kNone, 3}}},
      {"text before the first card",
       "hello\r\nworld\r\n" + ok,
       {{Problem::kStrayText, 1}, {Problem::kNone, 3}}},
      {"a line that is no content line",
       Card("3.0", "FN:A\r\nno colon here\r\n") + ok,
       {{Problem::kMalformed, 4}, {Problem::kNone, 6}}},
      {"an empty property name", Card("3.0", ":x\r\n"), {{Problem::kMalformed, 3}}},
      {"a quote left open", Card("4.0", "TEL;X-A=\"open:1\r\n"), {{Problem::kMalformed, 3}}},
      {"another version",
       Card("5.0", "FN:A\r\n") + ok,
       {{Problem::kUnsupportedVersion, 1}, {Problem::kNone, 5}}},
      {"another object",
       "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n" + ok,
       {{Problem::kStrayText, 1}, {Problem::kNone, 3}}},
  };
  for (const StructureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VcardReader::Entry> entries = VcardReader::Read(c.text);
    // The loop indexes the expected outcomes by entry, so differing sizes must stop the test here.
    ASSERT_EQ(entries.size(), c.outcomes.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].problem, c.outcomes[i].problem) << i;
      // For a malformed entry the useful place is the fault, which may lie well below the BEGIN
      // line; other problems are placed by the line where the entry starts.
      long line =
          entries[i].problem == Problem::kMalformed ? entries[i].problemLine : entries[i].line;
      EXPECT_EQ(line, c.outcomes[i].line) << i;
    }
  }
}

// A missing VERSION is accepted, whereas an unknown one such as 5.0 makes the card unsupported.
TEST(VcardReader, ACardWithoutVersionIs21) {
  VcardCard card = OnlyCard("BEGIN:VCARD\r\nFN:Old\r\nEND:VCARD\r\n");
  EXPECT_EQ(card.version, "2.1");
  EXPECT_EQ(card.properties.size(), 1u);
}

// The inner card may begin on the AGENT line or on the next one. Its END must not close the outer
// card, or TEL:2 would become stray text. Neither AGENT nor the assistant's FN and TEL show up,
// which leaves two properties.
TEST(VcardReader, PassesOverAnEmbeddedAgentCard) {
  for (const char* agent : {"AGENT:\r\nBEGIN:VCARD\r\n", "AGENT:BEGIN:VCARD\r\n"}) {
    SCOPED_TRACE(agent);
    std::string text = Card("2.1", std::string("FN:Boss\r\n") + agent +
                                       "VERSION:2.1\r\nFN:Assistant\r\nTEL:1\r\nEND:VCARD\r\n"
                                       "TEL:2\r\n");
    VcardCard card = OnlyCard(text);
    ASSERT_EQ(card.properties.size(), 2u);
    EXPECT_EQ(card.properties[0].Component(0), "Boss");
    EXPECT_EQ(card.properties[1].name, "TEL");
    EXPECT_EQ(card.properties[1].Component(0), "2");
  }
}

}  // namespace
}  // namespace lumo
