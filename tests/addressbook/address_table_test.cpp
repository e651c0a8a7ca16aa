/*
 * Tests the address table against real files: its schema and index, the text conversion, unique
 * designations, number searches, delete marks and files it must refuse. Most tests change the
 * table through its public methods and then check the result through a second route, such as raw
 * field bytes, the index file or a reopened table. A derived fixture compares the number search
 * with a plain walk over the addresses, also after long runs of random changes.
 */
#include "addressbook/address_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "addressbook/password_scrambler.h"
#include "database/table.h"
#include "dialing/number_filter.h"
#include "platform/xbase/index_file.h"
#include "tests/database/table_files.h"

namespace lumo {
namespace {

using test::ReadFile;
using test::WriteFile;

AddressRecord Address(const std::string& designation, const std::string& telephone = "",
                      const std::string& fax = "") {
  AddressRecord r;
  r[AddressRecord::kDesignation] = designation;
  r[AddressRecord::kTelephone] = telephone;
  r[AddressRecord::kFax] = fax;
  return r;
}

// Gives every slot a different text, so two fields that were swapped would show up. The accented
// letters pass through the code page conversion as well.
AddressRecord FullAddress() {
  AddressRecord r;
  for (int slot = 0; slot < AddressRecord::kSlotCount; ++slot) {
    r.At(slot) = "S" + std::to_string(slot) + " ñü";
  }
  // The field for this slot is one byte wide, so the longer generated text would not come back
  // whole.
  r[AddressRecord::kTransferProtocol] = "E";
  return r;
}

// The paths are initialised from the scratch folder, so the folder has to be declared before them.
class AddressTableTest : public ::testing::Test {
 protected:
  test::TempFolder dir_;
  std::string path_ = dir_ / "Lumoadr.dbf";
  std::string indexPath_ = dir_ / "Lumoadr.lumoidx";
  AddressTable table_;

  void OpenWith(const std::vector<AddressRecord>& records) {
    ASSERT_TRUE(table_.Open(path_));
    for (const AddressRecord& r : records) ASSERT_EQ(table_.Append(r), AddressTable::kStored);
  }
  // The raw bytes of a field of a record, straight from the file.
  std::string RawField(long recno, const char* name) {
    // Opens the file a second time below the address layer, so the result has neither been
    // converted to UTF-8 nor lost its padding. On failure it returns a text that cannot equal
    // expected field bytes.
    db::Context context;
    auto t = db::Table::Open(context, path_);
    if (!t || t->Go(recno) != db::kOk) return "<none>";
    return std::string(t->FindField(name)->Bytes());
  }
  std::vector<std::string> Designations() {
    // The walk follows the index, so the result shows both which records the index contains and
    // their order.
    std::vector<std::string> out;
    AddressRecord r;
    for (long n = table_.First(r); n != 0; n = table_.Next(r)) {
      out.push_back(r[AddressRecord::kDesignation]);
    }
    return out;
  }
};

TEST_F(AddressTableTest, OpeningAMissingFileCreatesTheTableAndItsIndex) {
  ASSERT_TRUE(table_.Open(path_));
  AddressRecord r = FullAddress();
  // Zero marks the end of a walk, and an empty table gives it at once.
  EXPECT_EQ(table_.First(r), 0);
  EXPECT_EQ(table_.RecordCount(), 0);
  // Closed first, so that the checks below see what has reached the files.
  ASSERT_TRUE(table_.Close());

  db::Context context;
  auto t = db::Table::Open(context, path_);
  ASSERT_NE(t, nullptr);
  const char* names[] = {"BEZCHNG",  "FIRMA",    "NAME",     "VORNAME",   "ABTEILUNG", "STRASSE",
                         "PLZ",      "ORT",      "KOMMENT",  "TELEFON",   "TELEFAX",   "TRANSFER",
                         "TERMINAL", "BENUTZER", "PASSWORT", "TRANSPROT", "TERMMODE",  "NOTIZEN"};
  const int widths[] = {40, 40, 40, 40, 40, 40, 10, 40, 80, 64, 64, 64, 64, 12, 12, 1, 40, 254};
  // Has to be fatal, since the loop indexes eighteen fields.
  ASSERT_EQ(t->Fields().size(), 18u);
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(t->Fields()[i].Name(), names[i]);
    EXPECT_EQ(t->Fields()[i].Type(), 'C');
    EXPECT_EQ(t->Fields()[i].Width(), widths[i]);
    EXPECT_EQ(t->Fields()[i].Decimals(), 0);
  }
  xbase::IndexFile::Contents index;
  ASSERT_EQ(xbase::IndexFile::Read(indexPath_, &index), xbase::IndexFile::Status::kOurs);
  EXPECT_EQ(index.tag.name, "T_BEZCHNG");
  EXPECT_EQ(index.tag.keyField, "BEZCHNG");
  // The unique tag backs the rule that a designation occurs once; a filter would hide records from
  // that check.
  EXPECT_TRUE(index.tag.unique);
  EXPECT_TRUE(index.tag.filter.empty());
}

TEST_F(AddressTableTest, RecordsRoundTripInDesignationOrderWithTheFileInCodePage850) {
  AddressRecord full = FullAddress();
  full[AddressRecord::kDesignation] = "Zoë";
  OpenWith({Address("Peña", "1"), full, Address("Álvarez", "2"), Address("Ana", "3")});
  // Byte order of code page 850: A < P < Z < Á (0xB5).
  EXPECT_EQ(Designations(), (std::vector<std::string>{"Ana", "Peña", "Zoë", "Álvarez"}));
  ASSERT_TRUE(table_.Close());
  ASSERT_TRUE(table_.Open(path_));
  AddressRecord back;
  // Record numbers follow the order of appending, so this is the second address given above,
  // although it comes third in designation order.
  ASSERT_TRUE(table_.Read(2, back));
  EXPECT_EQ(back, full);
  // The literal is split because a hexadecimal escape would otherwise take the following "a" as
  // another digit. Four bytes of text and 36 blanks fill the 40 bytes of the field.
  EXPECT_EQ(RawField(1, "BEZCHNG"),
            "Pe\xA4"
            "a" +
                std::string(36, ' '));
  // In UTF-8 the two accented letters would take four bytes; here they take two, which leaves room
  // for two padding blanks within the seven bytes compared.
  EXPECT_EQ(RawField(2, "FIRMA").substr(0, 7), "S1 \xA4\x81  ");
  // A character code page 850 lacks is stored as '?'.
  EXPECT_EQ(table_.Write(1, Address("Peña €", "1")), AddressTable::kStored);
  ASSERT_TRUE(table_.Read(1, back));
  EXPECT_EQ(back[AddressRecord::kDesignation], "Peña ?");
}

TEST_F(AddressTableTest, DesignationsAreUniqueOnAppendAndWrite) {
  OpenWith({Address("Ana", "111"), Address("Bea", "222")});
  EXPECT_EQ(table_.Append(Address("Ana", "999")), AddressTable::kDesignationExists);
  // The refused address must not leave an empty or half-written record behind.
  EXPECT_EQ(table_.RecordCount(), 2);
  EXPECT_EQ(table_.Write(2, Address("Ana", "999")), AddressTable::kDesignationExists);
  AddressRecord r;
  ASSERT_TRUE(table_.Read(2, r));
  EXPECT_EQ(r, Address("Bea", "222"));
  // Looks at the file as well, because a refused write could have changed the record on disk while
  // the table still reports the old one.
  EXPECT_EQ(RawField(2, "TELEFON").substr(0, 4), "222 ");
  EXPECT_EQ(Designations(), (std::vector<std::string>{"Ana", "Bea"}));
  // Its own designation is no clash, and a new one moves it in the order.
  EXPECT_EQ(table_.Write(2, Address("Bea", "333")), AddressTable::kStored);
  EXPECT_EQ(table_.Write(1, Address("Cleo", "111")), AddressTable::kStored);
  EXPECT_EQ(Designations(), (std::vector<std::string>{"Bea", "Cleo"}));
}

TEST_F(AddressTableTest, TextsAreCutToTheFieldWidthInFileBytes) {
  const std::string designation = std::string(38, 'x') + "ñéü";  // 41 characters
  OpenWith({Address(designation)});
  AddressRecord r;
  ASSERT_TRUE(table_.Read(1, r));
  // The 38 letters and two accented ones fill the 40 bytes. Counted in UTF-8 the text would have
  // been cut one letter earlier.
  EXPECT_EQ(r[AddressRecord::kDesignation], std::string(38, 'x') + "ñé");
  // Both designations are the same after the cut, so the uniqueness check has to use the text as
  // stored and not as given.
  EXPECT_EQ(table_.Append(Address(designation + "more")), AddressTable::kDesignationExists);
}

TEST_F(AddressTableTest, PasswordIsStoredScrambledAndReadsBackUnchanged) {
  AddressRecord r = Address("Ana");
  r[AddressRecord::kPassword] = "abc";
  OpenWith({r});
  const std::string stored = RawField(1, "PASSWORT");
  // Three scrambled bytes are followed by nine blanks of ordinary padding in the field of twelve.
  EXPECT_EQ(stored.substr(3), std::string(9, ' '));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(stored[i], "abc"[i]);
  // Ties the table to the scrambler, so the test after next covers what the file holds.
  EXPECT_EQ(stored.substr(0, 3), PasswordScrambler::Scramble("abc"));
  AddressRecord back;
  ASSERT_TRUE(table_.Read(1, back));
  EXPECT_EQ(back[AddressRecord::kPassword], "abc");
  // A password longer than the field keeps its first twelve characters.
  r[AddressRecord::kPassword] = "abcdefghijklmn";
  ASSERT_EQ(table_.Write(1, r), AddressTable::kStored);
  ASSERT_TRUE(table_.Read(1, back));
  EXPECT_EQ(back[AddressRecord::kPassword], "abcdefghijkl");
}

TEST(PasswordScrambler, CodesFrom32To255ComeBackAndLowerCodesDoNot) {
  // Twelve is the width of the password field, and the scrambling depends on the length.
  for (std::size_t length = 1; length <= 12; ++length) {
    for (int first = 32; first < 256; ++first) {
      std::string clear(length, 'k');
      clear[0] = static_cast<char>(first);
      const std::string stored = PasswordScrambler::Scramble(clear);
      ASSERT_EQ(PasswordScrambler::Unscramble(stored), clear);
      // No control codes may appear in the stored text.
      for (char c : stored) ASSERT_GE(static_cast<unsigned char>(c), 32);
      // Only the rare code 256 - length can end the stored text in a blank.
      if (first != 256 - static_cast<int>(length)) {
        // A blank at the end would be indistinguishable from the padding of the field and be lost
        // on reading. The code left out is 255 for a length of 1 and 244 for a length of 12.
        ASSERT_NE(stored.back(), ' ') << first;
      }
    }
  }
  // Code 5 returns as 229, which is 5 + 224: codes below 32 come back shifted into the upper
  // range.
  EXPECT_EQ(PasswordScrambler::Unscramble(PasswordScrambler::Scramble("\x05")), "\xE5");
}

TEST_F(AddressTableTest, FindDesignationSeeksTheLeadingLettersInTheFilesCodePage) {
  OpenWith({Address("Núñez"), Address("Ñandú"), Address("Nadia"), Address("ñu")});
  // "Ñ" is one byte in the file and two in UTF-8, so the prefix must be converted before its
  // length is used for the seek.
  EXPECT_EQ(table_.FindDesignation("Ña"), 2);
  // After the common "N", the "a" of Nadia sorts before the "ú" of Núñez, which lies above the
  // plain letters in the code page.
  EXPECT_EQ(table_.FindDesignation("N"), 3);  // Nadia is the first in order
  EXPECT_EQ(table_.FindDesignation("Nú"), 1);
  EXPECT_EQ(table_.FindDesignation("ñu"), 4);
  EXPECT_EQ(table_.FindDesignation("na"), -1);  // upper and lower case differ
  EXPECT_EQ(table_.FindDesignation("Otto"), -1);
  // The text is longer than the field, so no stored designation can begin with it.
  EXPECT_EQ(table_.FindDesignation(std::string(50, 'N')), -1);
}

TEST_F(AddressTableTest, FindNumberMatchesWithTheAreaCodeAndByFinalPart) {
  // The stored numbers carry the punctuation people type: "030 / 7654321" is compared as
  // 0307654321 and "+49 (40) 555-0" as 49405550. The last address has a telephone text without any
  // digit, which must not count as the ending of every number.
  OpenWith({Address("A plain", "1234567"), Address("B with area", "030 / 7654321"),
            Address("C fax only", "", "+49 (40) 555-0"), Address("D deleted", "999888"),
            Address("E short", "12"), Address("F letters", "n/a")});
  ASSERT_TRUE(table_.Delete(4));
  // With this area code set, 0301234567 and 1234567 mean the same subscriber.
  table_.SetAreaCode("030");
  const int both = AddressTable::kMatchTelephone | AddressTable::kMatchFax;
  // The flags limit the search: 5550 is the end of a fax number, so it is found with both flags
  // and not with the telephone flag alone. A single 2 does not match the stored 12, whereas 912
  // does, because the whole stored number is its ending.
  struct Case {
    const char* number;
    int which;
    long recno;
  } cases[] = {
      {"1234567", both, 1},
      {"0301234567", both, 1},  // area code in front of the given
      {"7654321", both, 2},
      {"0307654321", both, 2},  // area code stored
      {"49405550", both, 3},
      {"5550", both, 3},  // fax, final part
      {"5550", AddressTable::kMatchTelephone, -1},
      {"999888", both, 4},  // the delete mark does not hide it
      {"12", both, 5},
      {"912", both, 5},  // final part of the given
      {"2", both, -1},
      {"", both, -1},
      {"0401234", both, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_.FindNumber(c.number, c.which), c.recno) << c.number;
  }
  table_.SetAreaCode("");
  // Without an area code the stored 1234567 still matches as the ending of the number searched.
  EXPECT_EQ(table_.FindNumber("0301234567", both), 1);  // still the final part
  EXPECT_EQ(table_.FindNumber("030123456", both), -1);
}

TEST_F(AddressTableTest, FindNumberSeesEveryChangeOfTheTable) {
  OpenWith({Address("Ana", "111"), Address("Bea", "222"), Address("Cleo", "333")});
  const int both = AddressTable::kMatchTelephone | AddressTable::kMatchFax;
  // A search before the first change makes sure that a number index exists which the changes then
  // have to keep up to date.
  ASSERT_EQ(table_.FindNumber("222", both), 2);
  ASSERT_EQ(table_.Write(2, Address("Bea", "444")), AddressTable::kStored);
  // The old number must leave the index, not just the new one enter it.
  EXPECT_EQ(table_.FindNumber("222", both), -1);
  EXPECT_EQ(table_.FindNumber("444", both), 2);
  ASSERT_EQ(table_.Append(Address("Abel", "333")), AddressTable::kStored);
  // Record 3 has the same number, but the first match in designation order wins over the lower
  // record number.
  EXPECT_EQ(table_.FindNumber("333", both), 4);  // Abel comes first in designation order
  ASSERT_TRUE(table_.Delete(1));
  ASSERT_TRUE(table_.Pack());
  // Packing removes record 1 and moves Bea from 2 to 1, so record numbers kept from before would
  // now be wrong.
  EXPECT_EQ(table_.FindNumber("444", both), 1);
  EXPECT_EQ(table_.FindNumber("111", both), -1);
  ASSERT_TRUE(table_.Close());
  // Closing has to drop the index, or a closed table would still give answers.
  EXPECT_EQ(table_.FindNumber("444", both), -1);
  ASSERT_TRUE(table_.Open(path_));
  EXPECT_EQ(table_.FindNumber("444", both), 1);
}

// The number index follows each change; a table opened anew builds it from
// the file; and the search must give what comparing every address in
// designation order gives (the walk with First and Next, each number
// filtered and compared as the dialing helpers do).
class AddressTableChangesTest : public AddressTableTest {
 protected:
  static constexpr int kBoth = AddressTable::kMatchTelephone | AddressTable::kMatchFax;
  // Numbers around the stored ones: equal, with and without the area code,
  // final parts either way, one of the longest filtered length.
  std::vector<std::string> searched_ = {"111",
                                        "030111",
                                        "0304111",
                                        "222",
                                        "22",
                                        "0222",
                                        "4111",
                                        "9",
                                        "0305",
                                        "49301",
                                        "5",
                                        "0305",
                                        "91119",
                                        "30111",
                                        "030",
                                        "0",
                                        "0301",
                                        "03022",
                                        "11",
                                        "1",
                                        "0300111",
                                        "00",
                                        std::string("030") + std::string(26, '7'),
                                        std::string(26, '7'),
                                        std::string(29, '7'),
                                        "9" + std::string(28, '7'),
                                        "0301" + std::string(25, '7'),
                                        "01" + std::string(27, '7')};

  // Stores three results per number, one for each value of the flags. The batch comparison below
  // depends on this order.
  std::vector<long> LookUps() {
    std::vector<long> found;
    for (const std::string& number : searched_) {
      for (int which = 1; which <= 3; ++which) found.push_back(table_.FindNumber(number, which));
    }
    return found;
  }
  // The reference for the search: slow and simple, without using the number index.
  std::vector<long> LookUpsByComparingEveryAddress() {
    struct Numbers {
      long recno;
      std::string telephone, fax;
    };
    // Collected once, so the table is not walked again for every number and flag value.
    std::vector<Numbers> inOrder;
    AddressRecord r;
    for (long n = table_.First(r); n != 0; n = table_.Next(r)) {
      inOrder.push_back({n, r[AddressRecord::kTelephone], r[AddressRecord::kFax]});
    }
    const std::string area = table_.AreaCode();
    auto matches = [&](const std::string& text, const std::string& number) {
      // An empty field matches nothing, whatever the comparison would make of it.
      if (text.empty()) return false;
      const std::string digits = FilterNumber(text, kFilterDigits);
      // Either rule is enough: equal once the area code is considered, or one number being the
      // ending of the other.
      return CompareNumbers(digits, number, kCompareWithAreaCode, area) ||
             CompareNumbers(digits, number, kCompareFinalPart);
    };
    std::vector<long> found;
    for (const std::string& number : searched_) {
      for (int which = 1; which <= 3; ++which) {
        long first = -1;
        for (const Numbers& a : inOrder) {
          if (number.empty()) break;
          if (((which & AddressTable::kMatchTelephone) && matches(a.telephone, number)) ||
              ((which & AddressTable::kMatchFax) && matches(a.fax, number))) {
            // The list is in designation order, so stopping at the first hit gives the address
            // that the search must return.
            first = a.recno;
            break;
          }
        }
        found.push_back(first);
      }
    }
    return found;
  }
  // Compares the maintained index with the reference walk and the batch methods, and on request
  // with an index built from the file.
  void ExpectTheSameEveryWay(const std::string& step, bool readAnew) {
    const std::vector<long> followed = LookUps();
    ASSERT_EQ(followed, LookUpsByComparingEveryAddress()) << step;
    // The batch look-up gives the same, and names what it finds.
    for (int which = 1; which <= 3; ++which) {
      const std::vector<long> batch = table_.FindNumbers(searched_, which);
      const std::vector<std::string> names = table_.DesignationsOfNumbers(searched_, which);
      for (std::size_t i = 0; i < searched_.size(); ++i) {
        // Result i for one flag value sits at i * 3 + which - 1: the third number with value 3 is
        // element 8.
        ASSERT_EQ(batch[i], followed[i * 3 + static_cast<std::size_t>(which - 1)]) << step;
        AddressRecord r;
        // Where no address matches, the expected name is empty.
        const std::string name =
            batch[i] > 0 && table_.Read(batch[i], r) ? r[AddressRecord::kDesignation] : "";
        ASSERT_EQ(names[i], name) << step;
      }
    }
    // Rebuilding hides an error in the maintained index, so it is not done at every check. Changes
    // can then pile up over several checks.
    if (!readAnew) return;
    ASSERT_TRUE(table_.Close());
    ASSERT_TRUE(table_.Open(path_));
    ASSERT_EQ(followed, LookUps()) << step;
  }
  void ExpectSameAsReadAnew(const std::string& step) { ExpectTheSameEveryWay(step, true); }
};

TEST_F(AddressTableChangesTest, NumbersFollowRandomChangesAsTheFileReadAnewHasThem) {
  // Few designations and numbers, so that changes collide: refused renames,
  // several addresses matching one number, moves in designation order.
  static const char* const kDesignations[] = {"Ana",       "Bea", "Ñandú", "ábaco", "Zoe", "Cleo",
                                              "Ana María", "B",   "Otto",  "Íñigo", "Eva", "Eve"};
  // Several entries differ only in the area code or punctuation, some have no digits, and the runs
  // of sevens lie around the longest length that is searched.
  static const std::string kNumbers[] = {"",
                                         "111",
                                         "030111",
                                         "4111",
                                         "222",
                                         "030 / 222",
                                         "22",
                                         "n/a",
                                         "+49 30 111",
                                         "5",
                                         "0300111",
                                         "030 030",
                                         "0",
                                         std::string(26, '7'),
                                         std::string(27, '7'),
                                         "030" + std::string(26, '7'),
                                         "1 " + std::string(30, '7')};
  // The usual area code is listed three times, so it is chosen in half of the draws. The others
  // are empty, a bare zero and one that extends the usual code.
  static const char* const kAreaCodes[] = {"030", "030", "030", "", "0", "0300"};
  // A fixed seed makes a failing run repeatable, at least with the same standard library, so the
  // step named in a message can be reached again.
  std::mt19937 random(20261218);
  auto pick = [&random](const auto& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(random)];
  };
  auto someRecno = [&] {
    // An empty table would give the invalid range from 1 to 0. The lower bound makes it ask for
    // record 1, which does not exist, and the table has to cope with that.
    return std::uniform_int_distribution<long>(1, std::max(1L, table_.RecordCount()))(random);
  };
  ASSERT_TRUE(table_.Open(path_));
  table_.SetAreaCode("030");
  for (int step = 1; step <= 3000; ++step) {
    const AddressRecord address = Address(pick(kDesignations), pick(kNumbers), pick(kNumbers));
    // Eleven equally likely values weight the changes: three append, two write, one renames, two
    // delete and one undeletes. The last two set the area code or pack.
    switch (std::uniform_int_distribution<int>(0, 10)(random)) {
      case 0:
      case 1:
      case 2:
        // The result is ignored on purpose: a refused designation is one of the cases, and it must
        // leave the index as it was.
        table_.Append(address);
        break;
      case 3:
      case 4:
        table_.Write(someRecno(), address);
        break;
      case 5: {
        // A rename: the same address under another designation.
        AddressRecord renamed;
        const long recno = someRecno();
        // The record may not exist, in which case there is nothing to rename.
        if (table_.Read(recno, renamed)) {
          renamed[AddressRecord::kDesignation] = pick(kDesignations);
          table_.Write(recno, renamed);
        }
        break;
      }
      case 6:
      case 7:
        table_.Delete(someRecno());
        break;
      case 8:
        table_.Undelete(someRecno());
        break;
      case 9:
        // The area code changes in a quarter of these draws, so it usually holds through several
        // other changes.
        if (step % 4 == 0) table_.SetAreaCode(pick(kAreaCodes));
        break;
      default:
        // Packing is kept rare, about once in 33 steps, since it removes the marked records that
        // other changes are meant to meet.
        if (step % 3 == 0) {
          ASSERT_TRUE(table_.Pack());
        }
        break;
    }
    // Runs of one to several changes between two checks, and between two
    // readings of the file.
    if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
      // About one step in five is checked, and about one check in five also reads the file anew.
      ExpectTheSameEveryWay("step " + std::to_string(step), random() % 5 == 0);
    }
  }
}

TEST_F(AddressTableChangesTest, FileWithDuplicateDesignationsFollowsWhatItsIndexShows) {
  {
    // Written by another program: the unique index shows only the first "Ana".
    db::Context context;
    // Creates the table below the address layer, which would have refused the repeated
    // designation. The enclosing block closes it before the address table opens the file.
    auto t =
        db::Table::Create(context, path_, {{"BEZCHNG", 'C', 40, 0, 0}, {"TELEFON", 'C', 64, 0, 0}});
    ASSERT_NE(t, nullptr);
    for (const char* number : {"111", "222", "111"}) {
      t->AppendStart();
      t->FindField("BEZCHNG")->AssignBytes("Ana");
      t->FindField("TELEFON")->AssignBytes(number);
      ASSERT_EQ(t->Append(), db::kOk);
    }
  }
  ASSERT_TRUE(table_.Open(path_));
  // The second record exists, but the unique tag leaves it out, so a search in designation order
  // cannot reach it.
  EXPECT_EQ(table_.FindNumber("222", AddressTable::kMatchTelephone), -1);
  // A record the tag leaves out stays out when written under the same designation.
  EXPECT_EQ(table_.Write(3, Address("Ana", "555")), AddressTable::kStored);
  // The new number must not enter the number index through the write, because the record is still
  // missing from the designation order.
  EXPECT_EQ(table_.FindNumber("555", AddressTable::kMatchTelephone), -1);
  ExpectSameAsReadAnew("after writing a record the tag leaves out");
  ASSERT_TRUE(table_.Delete(1));
  ASSERT_TRUE(table_.Pack());
  ExpectSameAsReadAnew("after pack");
  // With the first record gone, the former second one is record 1 and the first "Ana", so it
  // becomes visible. The former third is now record 2 and stays hidden.
  EXPECT_EQ(table_.FindNumber("222", AddressTable::kMatchTelephone), 1);
  // The hidden record gets a designation of its own and now has to appear in both indexes.
  EXPECT_EQ(table_.Write(2, Address("Bea", "333")), AddressTable::kStored);
  ExpectSameAsReadAnew("after write");
}

TEST_F(AddressTableTest, DeleteMarkComesAndGoesAndPackRemovesMarkedRecords) {
  OpenWith({Address("Ana", "1"), Address("Bea", "2"), Address("Cleo", "3")});
  ASSERT_TRUE(table_.Close());
  // Taken with the table closed, so everything written so far is in the file.
  const std::string before = ReadFile(path_);
  ASSERT_TRUE(table_.Open(path_));
  EXPECT_EQ(table_.IsDeleted(2), 0);
  ASSERT_TRUE(table_.Delete(2));
  EXPECT_NE(table_.IsDeleted(2), 0);
  // Write keeps the mark.
  EXPECT_EQ(table_.Write(2, Address("Bea", "22")), AddressTable::kStored);
  EXPECT_NE(table_.IsDeleted(2), 0);
  // Restores the original telephone number, so the file can be compared byte for byte after the
  // mark is removed.
  EXPECT_EQ(table_.Write(2, Address("Bea", "2")), AddressTable::kStored);
  ASSERT_TRUE(table_.Undelete(2));
  EXPECT_EQ(table_.IsDeleted(2), 0);
  ASSERT_TRUE(table_.Close());
  std::string after = ReadFile(path_);
  after.replace(1, 3, before.substr(1, 3));  // the update date may differ
  EXPECT_EQ(after, before);

  ASSERT_TRUE(table_.Open(path_));
  ASSERT_TRUE(table_.Delete(1));
  EXPECT_TRUE(table_.Pack());
  EXPECT_EQ(table_.RecordCount(), 2);
  EXPECT_EQ(Designations(), (std::vector<std::string>{"Bea", "Cleo"}));
  // Cleo was record 3 and moved up when Ana was removed.
  EXPECT_EQ(table_.FindDesignation("Cleo"), 2);
  EXPECT_NE(table_.IsDeleted(3), 0);  // no longer there
}

// Each variant leaves an index that would break the order or the uniqueness of designations.
// Opening must replace it instead of trusting its name.
TEST_F(AddressTableTest, IndexThatIsMissingNotUniqueFilteredOrOnAnotherFieldIsBuiltAnew) {
  OpenWith({Address("Bea"), Address("Ana")});
  ASSERT_TRUE(table_.Close());
  struct Variant {
    const char* what;
    bool unique;
    const char* filter;
    const char* key;
    bool remove;
  } variants[] = {
      {"missing", true, "", "BEZCHNG", true},
      {"not unique", false, "", "BEZCHNG", false},
      {"filtered", true, "DELETED()", "BEZCHNG", false},
      {"on another field", true, "", "FIRMA", false},
  };
  for (const Variant& v : variants) {
    {
      db::Context context;
      auto t = db::Table::Open(context, path_);
      ASSERT_NE(t, nullptr);
      // The tag keeps the expected name in all variants, so the name alone cannot reveal the wrong
      // key, filter or uniqueness.
      db::TagInfo tag{"T_BEZCHNG", v.key, v.filter, v.unique};
      ASSERT_NE(t->CreateIndex(tag), nullptr);
    }
    if (v.remove) std::filesystem::remove(indexPath_);
    ASSERT_TRUE(table_.Open(path_)) << v.what;
    EXPECT_EQ(Designations(), (std::vector<std::string>{"Ana", "Bea"})) << v.what;
    // An index that is not unique would let this second "Ana" through.
    EXPECT_EQ(table_.Append(Address("Ana")), AddressTable::kDesignationExists) << v.what;
    ASSERT_TRUE(table_.Close());
    xbase::IndexFile::Contents index;
    // Read from the file after closing, which shows that the correct index was saved and not just
    // used in memory.
    ASSERT_EQ(xbase::IndexFile::Read(indexPath_, &index), xbase::IndexFile::Status::kOurs);
    EXPECT_TRUE(index.tag.unique && index.tag.filter.empty()) << v.what;
    EXPECT_EQ(index.tag.keyField, "BEZCHNG") << v.what;
  }
}

TEST_F(AddressTableTest, TableOfAnotherSchemaReadsMissingFieldsEmptyAndLeavesOthersAlone) {
  {
    db::Context context;
    // Has the designation and telephone in narrower fields, lacks the other address fields and
    // adds one that the address book does not know.
    std::vector<db::FieldInfo> fields = {
        {"BEZCHNG", 'C', 20, 0, 0}, {"EXTRA", 'C', 8, 0, 0}, {"TELEFON", 'C', 16, 0, 0}};
    auto t = db::Table::Create(context, path_, fields);
    ASSERT_NE(t, nullptr);
    t->AppendStart();
    t->FindField("BEZCHNG")->AssignBytes("Ana");
    t->FindField("EXTRA")->AssignBytes("keep me");
    t->FindField("TELEFON")->AssignBytes("0301234");
    ASSERT_EQ(t->Append(), db::kOk);
  }
  ASSERT_TRUE(table_.Open(path_));
  // The record starts out full, so the comparison shows that fields missing from the table are
  // emptied and not left with old text.
  AddressRecord r = FullAddress();
  ASSERT_EQ(table_.First(r), 1);
  EXPECT_EQ(r, Address("Ana", "0301234"));
  EXPECT_EQ(table_.FindNumber("1234", AddressTable::kMatchTelephone), 1);
  // Texts without a field in this table are dropped without making the write fail.
  EXPECT_EQ(table_.Write(1, FullAddress()), AddressTable::kStored);
  EXPECT_EQ(table_.Append(Address("Bea", "5")), AddressTable::kStored);
  EXPECT_EQ(RawField(1, "EXTRA"), "keep me ");
  // Five bytes of text and 15 blanks fill this table's width of 20, so padding follows the file
  // and not the usual schema.
  EXPECT_EQ(RawField(1, "BEZCHNG"), "S0 \xA4\x81" + std::string(15, ' '));
  EXPECT_EQ(RawField(2, "EXTRA"), std::string(8, ' '));
}

// A file that cannot be used may be something else the user needs, so a failed opening must
// neither change it nor put an index beside it.
TEST_F(AddressTableTest, FilesThatAreNotAddressTablesFailToOpenAndAreLeftUntouched) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"text", "BEZCHNG;TELEFON\nAna;123\n"}, {"header cut", "\x03\x7e\x0c\x13"}};
  for (const Case& c : cases) {
    WriteFile(path_, c.bytes);
    EXPECT_FALSE(table_.Open(path_)) << c.what;
    EXPECT_FALSE(table_.IsOpen());
    EXPECT_EQ(ReadFile(path_), c.bytes) << c.what;
    EXPECT_FALSE(std::filesystem::exists(indexPath_)) << c.what;
  }
  // A 0-byte file holds nothing: a new table takes its place.
  WriteFile(path_, "");
  ASSERT_TRUE(table_.Open(path_));
  EXPECT_EQ(table_.RecordCount(), 0);
  ASSERT_TRUE(table_.Close());
  // A table without the designation field.
  std::filesystem::remove(path_);
  // The index belonged to the table just removed and would otherwise lie beside the new one.
  std::filesystem::remove(indexPath_);
  {
    db::Context context;
    ASSERT_NE(db::Table::Create(context, path_, {{"FIRMA", 'C', 20, 0, 0}}), nullptr);
  }
  const std::string before = ReadFile(path_);
  // This is a valid table, but without the designation field there is nothing to order or identify
  // addresses by.
  EXPECT_FALSE(table_.Open(path_));
  EXPECT_EQ(ReadFile(path_), before);
  // A closed table stores nothing and finds nothing.
  AddressRecord r;
  EXPECT_EQ(table_.Append(Address("Ana")), AddressTable::kNotOpen);
  EXPECT_EQ(table_.Write(1, Address("Ana")), AddressTable::kNotOpen);
  EXPECT_EQ(table_.First(r), 0);
  EXPECT_EQ(table_.FindNumber("123", 3), -1);
  EXPECT_EQ(table_.FindDesignation("A"), -1);
  // A closed table reports the record as deleted, the same answer as for a record number beyond
  // the end.
  EXPECT_NE(table_.IsDeleted(1), 0);
  EXPECT_EQ(table_.RecordCount(), 0);
}

TEST_F(AddressTableTest, ReadOnlyTableOpensWithAnIndexInMemoryAndRefusesChanges) {
  OpenWith({Address("Bea", "2"), Address("Ana", "1")});
  ASSERT_TRUE(table_.Close());
  // Without an index file the table has to build its order itself while opening.
  std::filesystem::remove(indexPath_);
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  const std::string before = ReadFile(path_);
  ASSERT_TRUE(table_.Open(path_));
  EXPECT_EQ(Designations(), (std::vector<std::string>{"Ana", "Bea"}));
  // Bea is record 1, so the search works from the index in memory and returns the usual record
  // numbers.
  EXPECT_EQ(table_.FindDesignation("Be"), 1);
  EXPECT_EQ(table_.Append(Address("Cleo")), AddressTable::kStoreFailed);
  EXPECT_EQ(table_.Write(1, Address("Cleo")), AddressTable::kStoreFailed);
  EXPECT_FALSE(table_.Delete(1));
  EXPECT_FALSE(table_.Pack());
  ASSERT_TRUE(table_.Close());
  EXPECT_EQ(ReadFile(path_), before);
  // The index was not written to disk, although the table could be searched.
  EXPECT_FALSE(std::filesystem::exists(indexPath_));
}

}  // namespace
}  // namespace lumo
