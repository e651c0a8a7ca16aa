/*
 * Small vCard texts go through VcardAddressMapping::ReadEntries, and the tests check which field
 * of the address record each property ends up in. RecordOf wraps a body in BEGIN, VERSION and END,
 * expects one sound entry and hands back its record, so most tests deal with a record alone. The
 * last test calls ReadEntries directly, because it needs several entries, their problems and the
 * flag that tells a vCard file from another one.
 */
#include "addressbook/vcard_address_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

using R = AddressRecord;

// The body must be empty or end with CRLF, since END:VCARD is appended straight after it. A
// function that returns a value cannot use the ASSERT macros, so the size is tested again by hand
// before entries[0] is touched; on a mismatch the test has failed already and an empty record goes
// back.
AddressRecord RecordOf(const std::string& version, const std::string& body) {
  bool isVcard = false;
  std::vector<AddressFileEntry> entries = VcardAddressMapping::ReadEntries(
      "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n", &isVcard);
  EXPECT_TRUE(isVcard);
  EXPECT_EQ(entries.size(), 1u);
  if (entries.size() != 1) return {};
  EXPECT_EQ(entries[0].problem, AddressFileEntry::Problem::kNone);
  return entries[0].record;
}

// The tels text holds whole TEL lines with their line ends. The notes text must match exactly: the
// numbers that found no field, in card order, with their types in upper case and a newline between
// them but none at the end.
struct NumberCase {
  const char* what;
  const char* version;
  const char* tels;
  const char* telephone;
  const char* fax;
  const char* notes;
};

// A preference mark outranks the place; without one the order is work, no place, home, mobile,
// pager. With PREF=2 on work, PREF=1 on the mobile and none on home, the mobile 3 is taken, and
// work 1 and home 2 go to the notes.
TEST(VcardAddressMapping, ChoosesTheTelephoneAndTheFax) {
  const NumberCase cases[] = {
      {"work before home and mobile", "3.0",
       "TEL;TYPE=CELL:3\r\nTEL;TYPE=HOME:2\r\nTEL;TYPE=WORK:1\r\n", "1", "",
       "TEL CELL: 3\nTEL HOME: 2"},
      {"a number without place before home", "3.0", "TEL;TYPE=HOME,VOICE:2\r\nTEL:1\r\n", "1", "",
       "TEL HOME: 2"},
      {"home before mobile", "2.1", "TEL;CELL:3\r\nTEL;HOME:2\r\n", "2", "", "TEL CELL: 3"},
      {"mobile before pager", "2.1", "TEL;PAGER:4\r\nTEL;CELL;VOICE:3\r\n", "3", "",
       "TEL PAGER: 4"},
      {"a work mobile is a mobile", "4.0", "TEL;TYPE=work,cell:3\r\nTEL;TYPE=home:2\r\n", "2", "",
       "TEL WORK,CELL: 3"},
      {"the preferred one first (2.1)", "2.1", "TEL;WORK:1\r\nTEL;PREF;CELL:3\r\n", "3", "",
       "TEL WORK: 1"},
      {"the preferred one first (3.0)", "3.0", "TEL;TYPE=WORK:1\r\nTEL;TYPE=HOME,PREF:2\r\n", "2",
       "", "TEL WORK: 1"},
      {"the lowest PREF first (4.0)", "4.0",
       "TEL;TYPE=work;PREF=2:1\r\nTEL;TYPE=cell;PREF=1:3\r\nTEL;TYPE=home:2\r\n", "3", "",
       "TEL WORK: 1\nTEL HOME: 2"},
      {"the first of equals", "3.0", "TEL;TYPE=WORK:1\r\nTEL;TYPE=WORK:9\r\n", "1", "",
       "TEL WORK: 9"},
      {"fax apart", "2.1", "TEL;WORK;FAX:5\r\nTEL;WORK;VOICE:1\r\n", "1", "5", ""},
      {"a fax only", "3.0", "TEL;TYPE=FAX:5\r\n", "", "5", ""},
      {"the preferred of two faxes", "3.0", "TEL;TYPE=WORK,FAX:5\r\nTEL;TYPE=HOME,FAX,PREF:6\r\n",
       "", "6", "TEL WORK,FAX: 5"},
      {"tel URIs give their number", "4.0",
       "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+1-555-555-5555;ext=5555\r\n"
       "TEL;VALUE=uri;TYPE=fax:TEL:+1-555-555-6666\r\n",
       "+1-555-555-5555", "+1-555-555-6666", ""},
      {"other URIs are no numbers", "4.0",
       "TEL;VALUE=uri;TYPE=work:sip:ana@example.org\r\nTEL;TYPE=home:2\r\n", "2", "",
       "TEL WORK: sip:ana@example.org"},
      {"empty numbers count for nothing", "3.0", "TEL;TYPE=WORK: \r\nTEL;TYPE=HOME:2\r\n", "2", "",
       ""},
      {"no numbers", "3.0", "", "", "", ""},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    AddressRecord r = RecordOf(c.version, std::string("FN:X\r\n") + c.tels);
    EXPECT_EQ(r[R::kTelephone], c.telephone);
    EXPECT_EQ(r[R::kFax], c.fax);
    // The notes show that a number left over is not lost and that a chosen one is not repeated. A
    // blank number leaves no line here either.
    EXPECT_EQ(r[R::kNotes], c.notes);
  }
}

// The work address wins although the home address comes first. Unlike a spare number, the address
// passed over leaves no trace in the notes.
TEST(VcardAddressMapping, TakesNamesCompanyAndOneAddress) {
  AddressRecord r = RecordOf("3.0",
                             "FN:Dr. Ana María Peña\r\n"
                             "N:Peña;Ana;María;Dr.;\r\n"
                             "ORG:Telefónica\\, S.A.;Ventas;Zona Norte\r\n"
                             "ADR;TYPE=HOME:;;Calle Sol 2;Toledo;;45001;España\r\n"
                             "ADR;TYPE=WORK:Apdo. 7;3º izq.;Gran Vía 1;Madrid;M;28013;España\r\n"
                             "EMAIL:ana@example.org\r\n");
  EXPECT_EQ(r[R::kDesignation], "Dr. Ana María Peña");
  EXPECT_EQ(r[R::kSurname], "Peña");
  EXPECT_EQ(r[R::kFirstName], "Ana María");
  EXPECT_EQ(r[R::kCompany], "Telefónica, S.A.");
  EXPECT_EQ(r[R::kDepartment], "Ventas, Zona Norte");
  // The extended part "3º izq." follows the street after a comma, while the box "Apdo. 7" is
  // dropped because there is a street.
  EXPECT_EQ(r[R::kStreet], "Gran Vía 1, 3º izq.");
  EXPECT_EQ(r[R::kPlace], "Madrid");
  EXPECT_EQ(r[R::kPostalCode], "28013");
  EXPECT_EQ(r[R::kNotes], "");
}

TEST(VcardAddressMapping, StreetFallsBackToThePostOfficeBox) {
  AddressRecord r =
      RecordOf("2.1", "ADR:Apartado 12;;;Sevilla;;41080;\r\nADR;PREF:;;;Cádiz;;;\r\n");
  EXPECT_EQ(r[R::kPlace], "Cádiz");  // the preferred address
  // The preferred address is taken as a whole: its missing street is not filled from the box of
  // the other address.
  EXPECT_EQ(r[R::kStreet], "");
  r = RecordOf("2.1", "ADR:Apartado 12;;;Sevilla;;41080;\r\n");
  EXPECT_EQ(r[R::kStreet], "Apartado 12");
  EXPECT_EQ(r[R::kDesignation], "");  // no FN: the import names it
}

// The X-LUMO-FIELD parameter sends one NOTE to the comment field. The others are joined by
// newlines, and the spare mobile number follows them.
TEST(VcardAddressMapping, NotesGatherTheNotesAndTheCommentStaysApart) {
  AddressRecord r = RecordOf("4.0",
                             "FN:X\r\nNOTE:first\r\nNOTE;X-LUMO-FIELD=KOMMENT:a comment\r\n"
                             "NOTE:second\\nline\r\nTEL;TYPE=home:2\r\nTEL;TYPE=cell:3\r\n");
  EXPECT_EQ(r[R::kComment], "a comment");
  EXPECT_EQ(r[R::kNotes], "first\nsecond\nline\nTEL CELL: 3");
}

TEST(VcardAddressMapping, UnreadableCardsAreEntriesOfTheirOwn) {
  bool isVcard = true;
  auto entries = VcardAddressMapping::ReadEntries(
      "junk\r\nBEGIN:VCARD\r\nVERSION:9.9\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:ok\r\nEND:VCARD\r\n",
      &isVcard);
  EXPECT_TRUE(isVcard);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].problem, AddressFileEntry::Problem::kMalformed);
  EXPECT_EQ(entries[0].line, 1);
  EXPECT_EQ(entries[1].problem, AddressFileEntry::Problem::kUnsupportedVersion);
  EXPECT_EQ(entries[1].line, 2);
  EXPECT_EQ(entries[2].record[R::kDesignation], "ok");

  EXPECT_TRUE(VcardAddressMapping::ReadEntries("", &isVcard).empty());
  EXPECT_TRUE(isVcard);  // an empty file is an empty address book
  // Text that is no vCard still gives one entry, so the number of entries cannot tell the formats
  // apart; the flag does.
  EXPECT_EQ(VcardAddressMapping::ReadEntries("name,telephone\r\n", &isVcard).size(), 1u);
  EXPECT_FALSE(isVcard);
}

}  // namespace
}  // namespace lumo
