// Export and import through a real address table in a scratch folder: the
// counts, the round trip, files of other address books (hand-made samples of
// what common programs write, and files python3-vobject and Python's csv
// module write) and the failures.
#include "addressbook/address_exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "addressbook/address_table.h"
#include "addressbook/exchanged_fields.h"
#include "tests/addressbook/python_tool.h"
#include "tests/addressbook/record_printer.h"

namespace lumo {
namespace {

using R = AddressRecord;
using Failure = AddressExchange::Failure;
using Refusal = AddressImport::Refusal;

const std::string kSamples = std::string(LUMO_SOURCE_DIR) + "/tests/addressbook/vcards/";

// Slots that are not listed stay empty, so comparing a whole record against such a value also
// proves that nothing landed in another field.
AddressRecord Address(std::initializer_list<std::pair<R::Slot, std::string>> texts) {
  AddressRecord r;
  for (const auto& [slot, text] : texts) r[slot] = text;
  return r;
}

// Only the exchanged fields of a record.
AddressRecord Exchanged(const AddressRecord& record) {
  // The slots outside kExchangedFields stay empty here, which makes a record from the address book
  // comparable with one that travelled through a file.
  AddressRecord r;
  for (const ExchangedField& f : kExchangedFields) r[f.slot] = record[f.slot];
  return r;
}

// Gives each test its own scratch folder with an open, empty table. The folder is declared before
// the table, so the table is destroyed first and its files are still in place at that moment.
class AddressExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(table_.Open(dir_ / "Lumoadr.dbf")); }

  void Store(const std::vector<AddressRecord>& records) {
    // A failed ASSERT leaves this helper but not the test that called it.
    for (const AddressRecord& r : records) ASSERT_EQ(table_.Append(r), AddressTable::kStored);
  }
  // Returns the records in designation order, not in the order they were appended. Records with a
  // delete mark are included, so a caller that wants live addresses must drop them itself.
  std::vector<AddressRecord> All(AddressTable& table) {
    std::vector<AddressRecord> out;
    AddressRecord r;
    for (long n = table.First(r); n != 0; n = table.Next(r)) out.push_back(r);
    return out;
  }
  std::vector<AddressRecord> All() { return All(table_); }
  AddressRecord Find(const std::string& designation) {
    for (const AddressRecord& r : All()) {
      if (r[R::kDesignation] == designation) return r;
    }
    // The failure is recorded without ending the test, and the empty record returned makes the
    // caller's comparisons fail in a readable way.
    ADD_FAILURE() << "no address " << designation;
    return {};
  }
  // The extension of the file name chooses the parser, so the name matters as much as the bytes.
  AddressExchange::ImportResult Import(const std::string& file, const std::string& bytes) {
    test::WriteFile(dir_ / file, bytes);
    return AddressExchange::Import(table_, dir_ / file);
  }
  static void ExpectCounts(const AddressExchange::ImportResult& result, int added, int skipped,
                           int refused) {
    EXPECT_EQ(result.failure, Failure::kNone);
    EXPECT_EQ(result.counts.added, added);
    EXPECT_EQ(result.counts.skipped, skipped);
    EXPECT_EQ(result.counts.refused, refused);
    // Each address counted as refused must have an entry giving its line and reason, and tests
    // index that list by position.
    EXPECT_EQ(result.refused.size(), static_cast<std::size_t>(refused));
  }

  test::TempFolder dir_;
  AddressTable table_;
};

// Four addresses whose texts hold the characters with a meaning in vCard or CSV: semicolon, comma,
// double quote, backslash and line break. The notes have 200 letters in a row, which is long
// enough to need folding in a vCard. The smaller records leave out names, company or telephone,
// and the last has a department without a company, so the empty part in front of it has to
// survive.
std::vector<AddressRecord> BookWithEverything() {
  AddressRecord full = Address({{R::kDesignation, "Peña, \"Pepe\"; S.A."},
                                {R::kCompany, "Telefónica; S.A."},
                                {R::kDepartment, "Ventas, Norte"},
                                {R::kSurname, "Peña\\García"},
                                {R::kFirstName, "José"},
                                {R::kStreet, "Calle Mayor 1"},
                                {R::kPostalCode, "28013"},
                                {R::kPlace, "Madrid"},
                                {R::kTelephone, "+34 91 123 45 67"},
                                {R::kFax, "091/123 45 68"},
                                {R::kComment, "Comentario: uno\ndos"},
                                {R::kNotes, std::string(200, 'n') + "\nfin; de, notas"}});
  full[R::kTerminalNumber] = "555";  // fields that stay in the address book
  full[R::kUser] = "pepe";
  full[R::kPassword] = "secreto";
  full[R::kTransferProtocol] = "E";
  return {full, Address({{R::kDesignation, "Müller"}, {R::kTelephone, "030 1234"}}),
          Address({{R::kDesignation, "Sólo empresa"}, {R::kCompany, "Empresa"}}),
          Address({{R::kDesignation, "Sólo fax"}, {R::kFax, "5"}, {R::kDepartment, "Dpto."}})};
}

// Runs one book through both formats. Importing into the book it came from must add nothing, and
// importing into an empty book must reproduce the exchanged fields.
TEST_F(AddressExchangeTest, ExportThenImportSkipsEverythingAndAnotherBookGetsTheSame) {
  for (const char* file : {"book.vcf", "book.csv"}) {
    SCOPED_TRACE(file);
    // Each format gets tables of its own, so the second pass does not find the addresses of the
    // first.
    AddressTable table;
    ASSERT_TRUE(table.Open(dir_ / (std::string("from_") + file + ".dbf")));
    for (const AddressRecord& r : BookWithEverything()) ASSERT_EQ(table.Append(r), 0);
    // A fifth address is appended and then marked, so a count of 4 shows that the export passes
    // over marked records.
    ASSERT_EQ(table.Append(Address({{R::kDesignation, "Borrada"}})), 0);
    ASSERT_TRUE(table.Delete(table.FindDesignation("Borrada")));

    const std::string path = dir_ / file;
    AddressExchange::ExportResult exported = AddressExchange::Export(table, path);
    EXPECT_EQ(exported.failure, Failure::kNone);
    EXPECT_EQ(exported.exported, 4);  // not the one with the delete mark

    AddressExchange::ImportResult again = AddressExchange::Import(table, path);
    // The first address has a terminal number, user and password that the file does not carry, yet
    // it counts as a duplicate. The comparison therefore has to look at the exchanged fields
    // alone.
    ExpectCounts(again, 0, 4, 0);

    AddressTable other;
    ASSERT_TRUE(other.Open(dir_ / (std::string("to_") + file + ".dbf")));
    ExpectCounts(AddressExchange::Import(other, path), 4, 0, 0);
    std::vector<AddressRecord> original;
    for (const AddressRecord& r : All(table)) {
      // The walk still yields the marked record, which the file does not contain.
      if (r[R::kDesignation] != "Borrada") original.push_back(Exchanged(r));
    }
    std::vector<AddressRecord> copied = All(other);
    ASSERT_EQ(copied.size(), 4u);
    // Pairing by position works because both tables are walked in designation order, whatever
    // order the file had.
    for (std::size_t i = 0; i < copied.size(); ++i) {
      EXPECT_EQ(copied[i], original[i]);
    }
  }
}

TEST_F(AddressExchangeTest, CountsAddedSkippedAndRefusedWithTheirReasons) {
  Store({Address({{R::kDesignation, "Ana"}, {R::kTelephone, "1"}})});
  // Longer than the 254 bytes that the notes field holds.
  const std::string longNotes(300, 'x');
  const std::string fortyN = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "ñ";  // 80 bytes of UTF-8, 40 in the file
    return s;
  }();
  // One character more than the designation field holds, at one byte per character in the file.
  const std::string fortyOneE = [] {
    std::string s;
    for (int i = 0; i < 41; ++i) s += "é";
    return s;
  }();
  const std::string csv =
      "BEZCHNG,VORNAME,NAME,TELEFON,NOTIZEN\r\n"
      "Ana,,,1,\r\n"         // 2: the address in the book: skipped
      "Ana,,,2,\r\n"         // 3: its designation, other content: refused
      "Bea,,,3,\r\n"         // 4: added
      "Bea,,,3,\r\n"         // 5: the same again: skipped
      " ,Carla,Díaz,4,\r\n"  // 6: named from the names: added
      ",,,5,\r\n"            // 7: nothing to name it: refused
      "Dora,,,6," +
      longNotes + "\r\n" +    // 8: notes cut: stored, refused
      fortyN + ",,,7,\r\n" +  // 9: fits in 40 bytes of the file: added
      fortyOneE +
      ",,,8,\r\n"       // 10: 41 characters: cut, refused
      "Eva,,,\"9\r\n";  // 11: broken quoting: refused
  AddressExchange::ImportResult result = Import("mixed.csv", csv);
  ExpectCounts(result, 3, 2, 5);
  // This has to be fatal, because the loop and the checks after it index the list.
  ASSERT_EQ(result.refused.size(), 5u);
  const std::vector<std::pair<long, Refusal>> reasons = {{3, Refusal::kDesignationTaken},
                                                         {7, Refusal::kNoDesignation},
                                                         {8, Refusal::kFieldCut},
                                                         {10, Refusal::kFieldCut},
                                                         {11, Refusal::kMalformed}};
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    EXPECT_EQ(result.refused[i].line, reasons[i].first) << i;
    EXPECT_EQ(result.refused[i].reason, reasons[i].second) << i;
  }
  EXPECT_EQ(result.refused[0].designation, "Ana");
  // For a cut address the report names the fields that lost text, so the user can be told what to
  // look at.
  EXPECT_EQ(result.refused[2].cutFields, std::vector<R::Slot>{R::kNotes});
  EXPECT_EQ(result.refused[3].cutFields, std::vector<R::Slot>{R::kDesignation});
  // The refused row with telephone 2 has not overwritten the stored address.
  EXPECT_EQ(Find("Ana")[R::kTelephone], "1");
  // The designation cell held one blank, which counts as empty, so first name and surname were
  // joined.
  EXPECT_EQ(Find("Carla Díaz")[R::kTelephone], "4");
  EXPECT_EQ(Find("Dora")[R::kNotes], std::string(254, 'x'));
  EXPECT_EQ(Find(fortyN)[R::kTelephone], "7");
  // Forty characters remain, and each "é" takes two bytes of UTF-8, hence 80 bytes here.
  EXPECT_EQ(Find(fortyOneE.substr(0, 80))[R::kTelephone], "8");
  // One address from the start, three added and two stored with a cut make six.
  EXPECT_EQ(table_.RecordCount(), 6);

  // The same file again: what was stored, cut or not, is a duplicate now.
  ExpectCounts(Import("mixed.csv", csv), 0, 7, 3);
  EXPECT_EQ(table_.RecordCount(), 6);
}

// The same cleaning must precede both storing and comparing. Otherwise a file with stray blanks
// would clash with the address it describes instead of being skipped as a duplicate.
TEST_F(AddressExchangeTest, CleansTextsBeforeStoringAndComparing) {
  Store({Address({{R::kDesignation, "Ana"}, {R::kNotes, "uno\r\ndos"}})});
  const std::string csv =
      "BEZCHNG,STRASSE,NOTIZEN,KOMMENT\r\n"
      "\"  Ana \",,\"\r\nuno  \n  dos\r\n\r\n\",\r\n"  // the address in the book
      "Bea,\"Calle 1\r\n3º izq.\",,\"a\tb\x01\"\r\n";  // line break and controls
  // The first row matches the stored Ana once the blanks around its designation, the blanks beside
  // the line break and the empty lines at both ends of the notes are gone. The kind of line break
  // does not count either.
  ExpectCounts(Import("clean.csv", csv), 1, 1, 0);
  AddressRecord bea = Find("Bea");
  // A field of one line cannot keep a line break, so the two lines are joined with a comma and a
  // blank.
  EXPECT_EQ(bea[R::kStreet], "Calle 1, 3º izq.");
  // The tab turns into a blank, and the control character at the end leaves nothing behind.
  EXPECT_EQ(bea[R::kComment], "a b");
}

// Characters without a place in the code page are stored as question marks. A second import has to
// compare the converted text, because the card's own spelling no longer equals what the table
// holds.
TEST_F(AddressExchangeTest, ATextTheCodePageLacksIsADuplicateOfWhatWasStored) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Łódź – Kraków\r\nEND:VCARD\r\n";
  ExpectCounts(Import("pl.vcf", card), 1, 0, 0);
  // The letter "ó" exists in the code page and stays, while "Ł", "ź" and the dash are replaced one
  // for one.
  EXPECT_EQ(All().at(0)[R::kDesignation], "?ód? ? Kraków");  // code page 850
  ExpectCounts(Import("pl.vcf", card), 0, 1, 0);
}

TEST_F(AddressExchangeTest, ImportsSamplesOfCommonAddressBookPrograms) {
  // vCard 2.1 of a phone: quoted-printable UTF-8 with soft line breaks, bare
  // parameters, a photo; a second card in Latin-1 without FN.
  ExpectCounts(AddressExchange::Import(table_, kSamples + "phone_2_1.vcf"), 2, 0, 0);
  // The whole record is compared, so a slot not named here must be empty. The book has one
  // telephone and one fax field; the mobile and home numbers are kept as lines at the end of the
  // notes, labelled with their type.
  EXPECT_EQ(Find("José Luis Muñoz"),
            Address({{R::kDesignation, "José Luis Muñoz"},
                     {R::kSurname, "Muñoz"},
                     {R::kFirstName, "José Luis"},
                     {R::kCompany, "Construcciones Muñoz S.L."},
                     {R::kDepartment, "Obras"},
                     {R::kStreet, "Calle de Alcalá 45"},
                     {R::kPostalCode, "28014"},
                     {R::kPlace, "Madrid"},
                     {R::kTelephone, "+34 91 555 12 34"},
                     {R::kFax, "+34 91 555 12 35"},
                     {R::kNotes,
                      "Llamar por la mañana.\nAlmacén en Getafe, preguntar por Ana.\n"
                      "TEL CELL: +34 600 111 222\nTEL HOME: +34 91 444 00 00"}}));
  // With no formatted name on the card, the designation is put together from first name and
  // surname. One of the two numbers fills the telephone field, and the work number moves to the
  // notes.
  EXPECT_EQ(Find("Jürgen Groß"), Address({{R::kDesignation, "Jürgen Groß"},
                                          {R::kSurname, "Groß"},
                                          {R::kFirstName, "Jürgen"},
                                          {R::kStreet, "Straße des 17. Juni 1"},
                                          {R::kPostalCode, "10623"},
                                          {R::kPlace, "Berlin"},
                                          {R::kTelephone, "030 765432"},
                                          {R::kNotes, "TEL WORK: 030 1234567"}}));

  // vCard 3.0 of a desktop program: groups, repeated TYPE, escapes, a folded
  // photo, a company card.
  ExpectCounts(AddressExchange::Import(table_, kSamples + "desktop_3_0.vcf"), 2, 0, 0);
  // The counts belong to one import, though the table already holds the phone's addresses. The
  // comma inside the company name and the semicolon in the notes show that escaped separators come
  // back as plain text.
  EXPECT_EQ(Find("Amélie Lefèvre"),
            Address({{R::kDesignation, "Amélie Lefèvre"},
                     {R::kSurname, "Lefèvre"},
                     {R::kFirstName, "Amélie"},
                     {R::kCompany, "Atelier Lefèvre, Fils & Cie"},
                     {R::kDepartment, "Comptabilité"},
                     {R::kStreet, "12 rue de la Paix, Bâtiment B"},
                     {R::kPostalCode, "75002"},
                     {R::kPlace, "Paris"},
                     {R::kTelephone, "+33 1 23 45 67 89"},
                     {R::kFax, "+33 1 23 45 67 90"},
                     {R::kNotes,
                      "Rendez-vous le mardi; apporter les factures, le devis\net le contrat. "
                      "Ce texte est long pour être replié sur plusieurs lignes.\n"
                      "TEL CELL: +33 6 12 34 56 78"}}));
  // A card for a company fills designation and company alike and leaves surname and first name
  // empty.
  EXPECT_EQ(Find("Ferretería Hermanos Ruiz"),
            Address({{R::kDesignation, "Ferretería Hermanos Ruiz"},
                     {R::kCompany, "Ferretería Hermanos Ruiz"},
                     {R::kTelephone, "+34 954 22 33 44"}}));

  // vCard 4.0 of a web address book: tel URIs, PREF, LF line ends, a line
  // folded inside a character. The dash is not in the file's code page.
  ExpectCounts(AddressExchange::Import(table_, kSamples + "web_4_0.vcf"), 1, 0, 0);
  // The "tel:" prefix of the URIs is dropped while their hyphens stay. The question mark in the
  // notes is the dash after conversion to the code page.
  EXPECT_EQ(Find("Zoë Ångström"),
            Address({{R::kDesignation, "Zoë Ångström"},
                     {R::kSurname, "Ångström"},
                     {R::kFirstName, "Zoë"},
                     {R::kCompany, "Nordisk Telekom AB"},
                     {R::kStreet, "Storgatan 1"},
                     {R::kPostalCode, "111 23"},
                     {R::kPlace, "Stockholm"},
                     {R::kTelephone, "+46-8-123-456-78"},
                     {R::kFax, "+46-8-123-456-79"},
                     {R::kNotes,
                      "Träffas på kontoret i Stockholm, våning 3. Ring före kl. 10 ? mötet "
                      "gäller avtalet.\nTEL CELL: +46-70-123-45-67\nTEL HOME: +46-8-987-654-32"}}));

  // All of them once more: nothing new.
  for (const char* sample : {"phone_2_1.vcf", "desktop_3_0.vcf", "web_4_0.vcf"}) {
    // The samples contain moved numbers, joined lines and a replaced character, so a repeat
    // without additions or refusals shows that the comparison uses the record as it would be
    // stored.
    AddressExchange::ImportResult result = AddressExchange::Import(table_, kSamples + sample);
    EXPECT_EQ(result.counts.added, 0) << sample;
    EXPECT_EQ(result.counts.refused, 0) << sample;
  }
}

// Cards that python3-vobject writes, labelled 2.1, 3.0 (its own) and 4.0.
TEST_F(AddressExchangeTest, ImportsCardsWrittenByVobject) {
  if (!test::HavePythonModule("vobject")) GTEST_SKIP() << "python3-vobject is not installed";
  // The script writes one file per version, with two cards in each. Version 3.0 is not set
  // explicitly because the library supplies it. For 4.0 the numbers become URIs with hyphens for
  // blanks, and the preferred number is marked with PREF=1 instead of a TYPE value. The scratch
  // path is spliced into the middle of a Python string, and the operator / binds before +, so the
  // folder and "vobject_" are joined first.
  const std::string script =
      std::string(test::kPythonPrelude) +
      "import vobject\n"
      "def card(version, fn, family, given, org, tels, note, adr=None):\n"
      "    c = vobject.vCard()\n"
      "    if version != '3.0': c.add('version').value = version\n"
      "    c.add('fn').value = fn\n"
      "    c.add('n').value = vobject.vcard.Name(family=family, given=given)\n"
      "    c.add('org').value = org\n"
      "    for value, params in tels:\n"
      "        t = c.add('tel'); t.value = value\n"
      "        for k, v in params.items(): t.params[k] = v\n"
      "    if adr: c.add('adr').value = vobject.vcard.Address(**adr)\n"
      "    c.add('note').value = note\n"
      "    return c.serialize()\n"
      "for version in ('2.1', '3.0', '4.0'):\n"
      "    tel = (lambda n: 'tel:' + n.replace(' ', '-')) if version == '4.0' "
      "else (lambda n: n)\n"
      "    uri = {'VALUE': ['uri']} if version == '4.0' else {}\n"
      "    text = card(version, 'Núñez, Ana; ' + version, 'Núñez', 'Ana',\n"
      "        ['Cía. Telefónica; Madrid', 'I+D'],\n"
      "        [(tel('+34 600 11 22 33'), dict(uri, TYPE=['CELL'])),\n"
      "         (tel('+34 91 111 22 33'), dict(uri, TYPE=['WORK', 'VOICE'])),\n"
      "         (tel('+34 91 111 22 34'), dict(uri, TYPE=['WORK', 'FAX']))],\n"
      "        'Primera línea\\nsegunda, con coma; y más: ' + 'ñ' * 70,\n"
      "        dict(street='Gran Vía 1', city='Madrid', code='28013', "
      "country='España'))\n"
      "    text += card(version, 'Beatriz ' + version, 'Ruiz', 'Beatriz', "
      "['Hogar'],\n"
      "        [(tel('030 1'), dict(uri, TYPE=['HOME'])),\n"
      "         (tel('030 2'), dict(uri, TYPE=['HOME'], PREF=['1']) if "
      "version == '4.0' else dict(TYPE=['HOME', 'PREF']))], 'x')\n"
      "    open('" +
      dir_ / "vobject_" +
      "' + version + '.vcf', 'w', "
      "encoding='utf-8', newline='').write(text)\n";
  // Starts as a failure, so a run that does not set it cannot pass for success.
  int exitCode = -1;
  test::RunPython(script, &exitCode);
  ASSERT_EQ(exitCode, 0);
  // The three files go into the same table. Their designations end in the version, which keeps the
  // cards from clashing.
  for (const std::string version : {"2.1", "3.0", "4.0"}) {
    SCOPED_TRACE(version);
    std::string fileText = test::ReadFile(dir_ / ("vobject_" + version + ".vcf"));
    // Makes sure that the sample has a folded line at all. Without one, the import would pass
    // without unfolding anything.
    ASSERT_NE(fileText.find("\r\n "), std::string::npos) << "vobject folds the long note";
    ExpectCounts(AddressExchange::Import(table_, dir_ / ("vobject_" + version + ".vcf")), 2, 0, 0);
    // Only the 4.0 file was written with hyphens, and the import keeps the punctuation it finds.
    std::string tel = version == "4.0" ? "+34-91-111-22-33" : "+34 91 111 22 33";
    std::string fax = version == "4.0" ? "+34-91-111-22-34" : "+34 91 111 22 34";
    std::string cell = version == "4.0" ? "+34-600-11-22-33" : "+34 600 11 22 33";
    // Seventy letters take 140 bytes of UTF-8, so folding also meets characters of two bytes.
    std::string enes;
    for (int i = 0; i < 70; ++i) enes += "ñ";
    // The work voice number becomes the telephone and the work fax the fax, although the mobile
    // number comes first on the card. The mobile number is then added below the note.
    EXPECT_EQ(Find("Núñez, Ana; " + version),
              Address({{R::kDesignation, "Núñez, Ana; " + version},
                       {R::kSurname, "Núñez"},
                       {R::kFirstName, "Ana"},
                       {R::kCompany, "Cía. Telefónica; Madrid"},
                       {R::kDepartment, "I+D"},
                       {R::kStreet, "Gran Vía 1"},
                       {R::kPostalCode, "28013"},
                       {R::kPlace, "Madrid"},
                       {R::kTelephone, tel},
                       {R::kFax, fax},
                       {R::kNotes, "Primera línea\nsegunda, con coma; y más: " + enes +
                                       "\nTEL CELL: " + cell}}));
    AddressRecord beatriz = Find("Beatriz " + version);
    // Both numbers are of type HOME and the preferred one comes second, so taking the first would
    // give "030 1".
    EXPECT_EQ(beatriz[R::kTelephone], version == "4.0" ? "030-2" : "030 2");  // the preferred
  }
}

// Our vCards read by python3-vobject: the texts and the TEL types come out as
// they went in.
TEST_F(AddressExchangeTest, VobjectReadsTheExport) {
  if (!test::HavePythonModule("vobject")) GTEST_SKIP() << "python3-vobject is not installed";
  const std::vector<AddressRecord> book = BookWithEverything();
  Store(book);
  const std::string path = dir_ / "export.vcf";
  ASSERT_EQ(AddressExchange::Export(table_, path).failure, Failure::kNone);
  // Prints one row of thirteen texts per card, with an empty text for a property that is absent.
  // Telephone and fax are told apart by the first TYPE value. The two note fields both travel as
  // NOTE, so the X-LUMO-FIELD parameter distinguishes them, and a note without it counts as
  // NOTIZEN.
  const std::string script =
      std::string(test::kPythonPrelude) +
      "import vobject\n"
      "for c in vobject.readComponents(open('" +
      path +
      "', encoding='utf-8').read()):\n"
      "    n = c.contents.get('n', [None])[0]\n"
      "    org = c.contents.get('org', [None])[0]\n"
      "    adr = c.contents.get('adr', [None])[0]\n"
      "    tels = {t.params['TYPE'][0]: t.value for t in c.contents.get('tel', [])}\n"
      "    notes = {t.params.get('X-LUMO-FIELD', ['NOTIZEN'])[0]: t.value "
      "for t in c.contents.get('note', [])}\n"
      "    row = [c.version.value, c.fn.value, n.value.family if n else '', n.value.given if n "
      "else '',\n"
      "           (org.value + [''])[0] if org else '', (org.value + ['', ''])[1] if org else '',\n"
      "           adr.value.street if adr else '', adr.value.code if adr else '',\n"
      "           adr.value.city if adr else '', tels.get('voice', ''), tels.get('fax', ''),\n"
      "           notes.get('KOMMENT', ''), notes.get('NOTIZEN', '')]\n"
      "    print(' '.join(h(x) for x in row))\n";
  int exitCode = -1;
  std::vector<std::vector<std::string>> rows = test::HexRows(test::RunPython(script, &exitCode));
  ASSERT_EQ(exitCode, 0);
  // Expected values come from the table and not from the book above, because the export follows
  // designation order: "Müller" precedes "Peña" although it was stored after it.
  std::vector<AddressRecord> stored = All();
  // Both lists are indexed together below, so a difference in length has to end the test.
  ASSERT_EQ(rows.size(), stored.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRecord& r = stored[i];
    // The order must match the row list in the script, starting with the vCard version.
    const std::vector<std::string> expected = {
        "4.0",          r[R::kDesignation], r[R::kSurname], r[R::kFirstName],
        r[R::kCompany], r[R::kDepartment],  r[R::kStreet],  r[R::kPostalCode],
        r[R::kPlace],   r[R::kTelephone],   r[R::kFax],     r[R::kComment],
        r[R::kNotes]};
    EXPECT_EQ(rows[i], expected) << r[R::kDesignation];
  }
}

// Each failure has its own reason, and none of them may leave an address in the table.
TEST_F(AddressExchangeTest, TellsWhyAFileCannotBeUsed) {
  // The file does not exist, yet the answer concerns the format: the extension is judged before
  // anything is opened.
  EXPECT_EQ(AddressExchange::Import(table_, dir_ / "book.txt").failure, Failure::kUnknownFormat);
  EXPECT_EQ(AddressExchange::Export(table_, dir_ / "book").failure, Failure::kUnknownFormat);
  AddressExchange::ImportResult missing = AddressExchange::Import(table_, dir_ / "none.vcf");
  EXPECT_EQ(missing.failure, Failure::kCannotRead);
  // The system's error number is passed on next to the general reason.
  EXPECT_EQ(missing.error, ENOENT);
  ::mkdir((dir_ / "folder.csv").c_str(), 0700);
  // A folder with a fitting extension passes the format check and then fails as something that
  // cannot be read.
  EXPECT_EQ(AddressExchange::Import(table_, dir_ / "folder.csv").failure, Failure::kCannotRead);
  // Readable text without a card is reported as the wrong kind of file, unlike an empty file,
  // which is a valid import of nothing.
  EXPECT_EQ(Import("letter.vcf", "Dear Ana,\r\nthank you.\r\n").failure, Failure::kNotAddressFile);
  // The column names are none that the import recognises, so the row beneath cannot be assigned to
  // fields.
  EXPECT_EQ(Import("other.csv", "Full name,Phone\r\nAna,1\r\n").failure, Failure::kNotAddressFile);
  ExpectCounts(Import("empty.vcf", ""), 0, 0, 0);
  ExpectCounts(Import("empty.csv", ""), 0, 0, 0);
  // The folder stands where the export would have to put its file.
  EXPECT_EQ(AddressExchange::Export(table_, dir_ / "folder.csv").failure, Failure::kCannotWrite);

  AddressTable closed;
  // The file exists and is valid, so the closed table is the only possible reason.
  EXPECT_EQ(AddressExchange::Import(closed, dir_ / "empty.vcf").failure, Failure::kTableNotOpen);
  EXPECT_EQ(AddressExchange::Export(closed, dir_ / "out.vcf").failure, Failure::kTableNotOpen);
  EXPECT_EQ(table_.RecordCount(), 0);
}

TEST(AddressExchangeFormat, FollowsTheExtensionInAnyCase) {
  using F = AddressExchange::Format;
  EXPECT_EQ(AddressExchange::FormatOf("a/b.vcf"), F::kVcard);
  EXPECT_EQ(AddressExchange::FormatOf("B.VCF"), F::kVcard);
  EXPECT_EQ(AddressExchange::FormatOf("x.Csv"), F::kCsv);
  EXPECT_EQ(AddressExchange::FormatOf("x.vcard"), std::nullopt);
  // Without a dot the whole text is a name, not an extension.
  EXPECT_EQ(AddressExchange::FormatOf("vcf"), std::nullopt);
  // Only the last extension counts.
  EXPECT_EQ(AddressExchange::FormatOf("x.csv.bak"), std::nullopt);
}

}  // namespace
}  // namespace lumo
