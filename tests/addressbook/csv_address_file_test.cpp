/*
 * Checks that address records survive the trip to CSV text and back, and that broken input is
 * reported entry by entry instead of spoiling the rest. Parsing goes through one helper, which
 * also verifies the verdict on whether the text is an address file at all. A table of small texts
 * covers line numbers, quoting, encodings and malformed rows. One set of awkward records then
 * feeds both the round trip through our own reader and the exchange with Python's csv module,
 * where a mistake shared by our reader and writer would show up.
 */
#include "addressbook/csv_address_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addressbook/exchanged_fields.h"
#include "tests/addressbook/python_tool.h"
#include "tests/addressbook/record_printer.h"

namespace lumo {
namespace {

using R = AddressRecord;
using Problem = AddressFileEntry::Problem;

std::vector<AddressFileEntry> Read(const std::string& text, bool expectAddressFile = true) {
  // Starts as the opposite of the expected answer, so a reader that never sets the flag fails the
  // check below.
  bool isAddressFile = !expectAddressFile;
  std::vector<AddressFileEntry> entries = CsvAddressFile::Read(text, &isAddressFile);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns one.
  EXPECT_EQ(isAddressFile, expectAddressFile) << text;
  return entries;
}

// Records whose texts need every kind of quoting.
std::vector<AddressRecord> TrickyRecords() {
  AddressRecord a;
  a[R::kDesignation] = "Peña, \"Pepe\"";
  a[R::kCompany] = "Telefónica; S.A.";
  a[R::kTelephone] = "+34 91 123 45 67";
  // Mixes a bare LF with a CRLF; both must come back unchanged, not normalised to one kind.
  a[R::kNotes] = "line one\nline two\r\nline three";
  a[R::kComment] = " blanks around ";
  AddressRecord b;
  b[R::kDesignation] = "Müller";
  // The leading zero is lost if the code is ever treated as a number.
  b[R::kPostalCode] = "01234";
  b[R::kPlace] = "東京";
  return {a, b};
}

struct ReadCase {
  const char* what;
  std::string text;
  std::vector<long> lines;  // of every entry, negative for a malformed one
  // Ignored when no entries are expected. If the first entry is malformed, the expected value is
  // empty: its fields are not filled with what could be parsed.
  R::Slot slot;             // checked in the first entry
  std::string value;
};

TEST(CsvAddressFile, ReadsRfc4180) {
  const ReadCase cases[] = {
      {"plain", "BEZCHNG,TELEFON\r\nAna,123\r\n", {2}, R::kTelephone, "123"},
      {"no line end at the end", "BEZCHNG,TELEFON\r\nAna,123", {2}, R::kTelephone, "123"},
      {"lines ending with LF", "BEZCHNG,TELEFON\nAna,1\nBea,2\n", {2, 3}, R::kDesignation, "Ana"},
      {"lines ending with CR", "BEZCHNG,TELEFON\rAna,1\rBea,2\r", {2, 3}, R::kDesignation, "Ana"},
      {"quoted comma and quote",
       "BEZCHNG\r\n\"Peña, \"\"Pepe\"\"\"\r\n",
       {2},
       R::kDesignation,
       "Peña, \"Pepe\""},
      {"line break inside quotes",
       "NOTIZEN,BEZCHNG\r\n\"a\r\nb\",X\r\nc,Y\r\n",
       {2, 4},
       R::kNotes,
       "a\r\nb"},
      {"empty fields", "BEZCHNG,FIRMA,TELEFON\r\nAna,,\r\n", {2}, R::kCompany, ""},
      {"empty lines skipped", "BEZCHNG\r\n\r\nAna\r\n\r\n", {3}, R::kDesignation, "Ana"},
      {"columns in any order and case, unknown ones passed over",
       " telefon ,E-Mail,bezchng\r\n1,a@b,Ana\r\n",
       {2},
       R::kDesignation,
       "Ana"},
      {"a column named twice counts once",
       "BEZCHNG,BEZCHNG\r\nfirst,second\r\n",
       {2},
       R::kDesignation,
       "first"},
      {"UTF-8 byte order mark",
       "\xEF\xBB\xBF"
       "BEZCHNG\r\nAna\r\n",
       {2},
       R::kDesignation,
       "Ana"},
      {"Windows-1252 when not UTF-8",
       "BEZCHNG\r\nPe\xF1"
       "a \x80\r\n",
       {2},
       R::kDesignation,
       "Peña €"},
      {"too many fields", "BEZCHNG,TELEFON\r\nAna,1,2\r\nBea,2\r\n", {-2, 3}, R::kDesignation, ""},
      {"too few fields", "BEZCHNG,TELEFON\r\nAna\r\nBea,2\r\n", {-2, 3}, R::kDesignation, ""},
      {"text after a closing quote",
       "BEZCHNG,TELEFON\r\n\"Ana\"x,1\r\nBea,2\r\n",
       {-2, 3},
       R::kDesignation,
       ""},
      {"a quote inside a field",
       "BEZCHNG,TELEFON\r\nA\"na,1\r\nBea,2\r\n",
       {-2, 3},
       R::kDesignation,
       ""},
      {"a quote that never closes",
       "BEZCHNG,TELEFON\r\nBea,2\r\n\"Ana,1\r\n",
       {2, -3},
       R::kDesignation,
       "Bea"},
      {"only the header", "BEZCHNG\r\n", {}, R::kDesignation, ""},
      {"empty", "", {}, R::kDesignation, ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Expects an address file in every case, so a lone header and even an empty text must be
    // accepted as lists without entries.
    std::vector<AddressFileEntry> entries = Read(c.text);
    // Fatal, since the loop below indexes the expected lines by entry; a mismatch ends the whole
    // test, including the remaining cases.
    ASSERT_EQ(entries.size(), c.lines.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool malformed = c.lines[i] < 0;
      EXPECT_EQ(entries[i].problem, malformed ? Problem::kMalformed : Problem::kNone) << i;
      EXPECT_EQ(entries[i].line, malformed ? -c.lines[i] : c.lines[i]) << i;
    }
    if (!entries.empty()) {
      EXPECT_EQ(entries[0].record[c.slot], c.value);
    }
  }
}

TEST(CsvAddressFile, AHeaderWithoutOurFieldsIsNoAddressFile) {
  EXPECT_TRUE(Read("Full name,Phone\r\nAna,1\r\n", false).empty());
  // The quote never closes, so the field name after it must not count as a recognised column.
  EXPECT_TRUE(Read("\"BEZCHNG\r\n", false).empty());
}

TEST(CsvAddressFile, WritesTheFieldNamesAndQuotesWhatNeedsIt) {
  std::string text = CsvAddressFile::Write(TrickyRecords());
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "BEZCHNG,FIRMA,NAME,VORNAME,ABTEILUNG,STRASSE,PLZ,ORT,KOMMENT,TELEFON,TELEFAX,NOTIZEN");
  // The leading line break ties the match to the start of a row. The semicolon stays unquoted,
  // while the outer blanks force quotes; the seven commas between them span six empty fields.
  EXPECT_NE(text.find("\r\n\"Peña, \"\"Pepe\"\"\",Telefónica; S.A.,,,,,,,\" blanks around \","),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nMüller,,,,,,01234,東京,,,,\r\n"), std::string::npos) << text;

  std::vector<AddressFileEntry> entries = Read(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].record, TrickyRecords()[0]);
  EXPECT_EQ(entries[1].record, TrickyRecords()[1]);
}

// The same files with Python's csv module on the other side.
TEST(CsvAddressFile, ExchangesFilesWithPythonsCsvModule) {
  if (!test::HavePythonModule("csv")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  test::TempFolder dir;
  const std::string ours = dir / "ours.csv";
  const std::string theirs = dir / "theirs.csv";
  const std::vector<AddressRecord> records = TrickyRecords();
  test::WriteFile(ours, CsvAddressFile::Write(records));

  std::vector<std::string> names;
  for (const ExchangedField& f : kExchangedFields) names.push_back(f.name);
  // Opening with newline='' stops Python from translating line breaks, which would turn the CRLF
  // in the notes into LF. The file written in return has its columns in another order, one name in
  // lower case and one unknown column.
  std::string script = std::string(test::kPythonPrelude) +
                       "import csv\n"
                       "with open('" +
                       ours +
                       "', newline='', encoding='utf-8') as f:\n"
                       "    for row in csv.reader(f):\n"
                       "        print(' '.join(h(x) for x in row))\n"
                       "with open('" +
                       theirs +
                       "', 'w', newline='', encoding='utf-8') as f:\n"
                       "    w = csv.writer(f)\n"
                       "    w.writerow(" +
                       test::PythonTexts({"NOTIZEN", "bezchng", "Other"}) +
                       ")\n"
                       "    w.writerow(" +
                       test::PythonTexts({"a \"b\",\nc", "Ana, Bea", "x"}) +
                       ")\n"
                       "    w.writerow(" +
                       test::PythonTexts({"", "Çé", ""}) + ")\n";
  int exitCode = -1;
  std::vector<std::vector<std::string>> rows = test::HexRows(test::RunPython(script, &exitCode));
  ASSERT_EQ(exitCode, 0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], names);
  // Row 0 is the header, so record r is found in row r + 1.
  for (std::size_t r = 0; r < records.size(); ++r) {
    ASSERT_EQ(rows[r + 1].size(), kExchangedFields.size());
    for (std::size_t i = 0; i < kExchangedFields.size(); ++i) {
      EXPECT_EQ(rows[r + 1][i], records[r][kExchangedFields[i].slot]) << r << " " << i;
    }
  }

  std::vector<AddressFileEntry> entries = Read(test::ReadFile(theirs));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].record[R::kNotes], "a \"b\",\nc");
  EXPECT_EQ(entries[0].record[R::kDesignation], "Ana, Bea");
  EXPECT_EQ(entries[1].record[R::kDesignation], "Çé");
  EXPECT_EQ(entries[1].line, 4);  // the quoted line break counts
}

}  // namespace
}  // namespace lumo
