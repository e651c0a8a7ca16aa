// Tables written by the program read in another tool (Debian's python3-dbfread),
// and tables written by another tool (a small writer in python) open here.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "addressbook/address_table.h"
#include "addressbook/password_scrambler.h"
#include "platform/code_page.h"
#include "records/charge_date.h"
#include "records/charge_table.h"
#include "tests/database/table_files.h"

namespace lumo {
namespace {

// The loop variable has to be unsigned. As a signed char, the byte 0xC3 would be widened to
// ffffffc3, and the three-byte buffer would keep just "ff" of it.
std::string Hex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

// One line per record: the deletion mark, then every value as hex of its UTF-8
// text (numbers as their decimal text), separated by commas.
std::string DumpWithDbfread(const std::string& path, const std::string& options = "") {
  // The path is put between single quotes as it is, so it must hold no quote or backslash. The
  // options follow load=True directly and must begin with a comma. Live records are printed before
  // deleted ones, whatever their order in the file.
  const std::string script =
      "from dbfread import DBF\n"
      "t = DBF('" +
      path + "', load=True" + options +
      ")\n"
      "print('count', t.header.numrecords, len(t.records) + len(t.deleted), t.encoding)\n"
      "for mark, rows in (('-', t.records), ('*', t.deleted)):\n"
      "    for r in rows:\n"
      "        print(mark + ','.join(str(v).encode('utf-8').hex() for v in r.values()))\n";
  int status = 0;
  std::string out = test::RunPython(script, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Builds the line that the script above prints for one record: Line('*', {"a", "b"}) gives
// "*61,62" and a line end. Both have to change together.
std::string Line(char mark, const std::vector<std::string>& values) {
  std::string line(1, mark);
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + Hex(values[i]);
  return line + "\n";
}

// Values in file order as a reader sees them: trailing blanks gone, the
// password as stored (scrambled).
std::vector<std::string> FileValues(const AddressRecord& r) {
  // The order of the columns in the file. Values are compared by position, so this list and the
  // widths below must stay in step: entry i of one belongs to entry i of the other, 18 in both.
  const AddressRecord::Slot order[] = {AddressRecord::kDesignation,
                                       AddressRecord::kCompany,
                                       AddressRecord::kSurname,
                                       AddressRecord::kFirstName,
                                       AddressRecord::kDepartment,
                                       AddressRecord::kStreet,
                                       AddressRecord::kPostalCode,
                                       AddressRecord::kPlace,
                                       AddressRecord::kComment,
                                       AddressRecord::kTelephone,
                                       AddressRecord::kFax,
                                       AddressRecord::kTransferNumber,
                                       AddressRecord::kTerminalNumber,
                                       AddressRecord::kUser,
                                       AddressRecord::kPassword,
                                       AddressRecord::kTransferProtocol,
                                       AddressRecord::kTerminalMode,
                                       AddressRecord::kNotes};
  const std::size_t widths[] = {40, 40, 40, 40, 40, 40, 10, 40, 80,
                                64, 64, 64, 64, 12, 12, 1,  40, 254};
  std::vector<std::string> values;
  for (std::size_t i = 0; i < std::size(order); ++i) {
    const AddressRecord::Slot slot = order[i];
    std::string text = TruncateToBytes(r[slot], widths[i]);
    // The password is cut to its width first and then scrambled as code page 850 bytes. The result
    // goes back to UTF-8, because dbfread decodes the stored bytes as cp850 before the script
    // prints them.
    if (slot == AddressRecord::kPassword) {
      text = ToUtf8(PasswordScrambler::Scramble(FromUtf8(text, CodePage::Cp850)), CodePage::Cp850);
    }
    values.push_back(text);
  }
  return values;
}

class CrossToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so a missing module shows as this
    // one message.
    ASSERT_TRUE(test::HaveDbfread()) << "install python3-dbfread (scripts/deps.sh)";
  }
  test::TempFolder dir_;
};

TEST_F(CrossToolTest, AddressTableReadsInDbfreadFieldByField) {
  const std::string path = dir_ / "Lumoadr.dbf";
  AddressRecord a;
  // Every slot gets its own number, so two columns stored in each other's place would show. The
  // accented letters check the code page, and the text is longer than the 12 bytes of the user
  // field, which checks the cutting.
  for (int slot = 0; slot < AddressRecord::kSlotCount; ++slot) {
    a.At(slot) = "Campo " + std::to_string(slot) + " Peña Müller ß";
  }
  a[AddressRecord::kPostalCode] = "28001";
  a[AddressRecord::kPassword] = "clave";
  a[AddressRecord::kTransferProtocol] = "A";
  AddressRecord b;
  b[AddressRecord::kDesignation] = "Ñandú S.L.";
  b[AddressRecord::kTelephone] = "+34 91 555 12 34";
  {
    AddressTable table;
    ASSERT_TRUE(table.Open(path));
    ASSERT_EQ(table.Append(a), AddressTable::kStored);
    ASSERT_EQ(table.Append(b), AddressTable::kStored);
    // Record 2 is marked and stays in the file. That is why the dump counts two records and lists
    // b behind the '*'.
    ASSERT_TRUE(table.Delete(2));
    ASSERT_TRUE(table.Close());
  }
  EXPECT_EQ(DumpWithDbfread(path),
            "count 2 2 cp850\n" + Line('-', FileValues(a)) + Line('*', FileValues(b)));
}

TEST_F(CrossToolTest, ChargeTableReadsInDbfread) {
  const std::string path = dir_ / "LumoCharge.dbf";
  const std::time_t start = 946728000;  // any minute
  {
    ChargeTable table;
    ASSERT_TRUE(table.Open(path));
    ChargeRecord call;
    call.extension = 3;
    call.number = "0049 30 1234567 ñ";
    call.units = 65535;
    call.duration = 3600;
    call.startTime = start;
    ASSERT_TRUE(table.Append(call));
    ASSERT_TRUE(table.Close());
  }
  // The columns stand in the file as date, extension, number, duration, units, which is not the
  // order in which the record was filled above. Numbers come out as decimal text.
  EXPECT_EQ(DumpWithDbfread(path),
            "count 1 1 cp850\n" +
                Line('-', {FormatChargeDate(start), "3", "0049 30 1234567 ñ", "3600", "65535"}));
}

// A table of the address schema written by a plain writer of another tool:
// no index, language driver 0, no end mark, blanks and zero bytes as fill.
TEST_F(CrossToolTest, AddressTableWrittenByAnotherToolOpensHere) {
  const std::string path = dir_ / "other.dbf";
  // The header is packed by hand: 32 bytes, 32 for each of the 18 fields and the terminator make
  // 609, and a record is 1 + 945 = 946 bytes. The 20 bytes of padding leave the language driver at
  // 0. ORT is filled with zero bytes, so reading "Sevilla" below shows that these are trimmed like
  // blanks.
  const std::string script =
      "import struct\n"
      "fields = [('BEZCHNG',40),('FIRMA',40),('NAME',40),('VORNAME',40),('ABTEILUNG',40),\n"
      "          ('STRASSE',40),('PLZ',10),('ORT',40),('KOMMENT',80),('TELEFON',64),\n"
      "          ('TELEFAX',64),('TRANSFER',64),('TERMINAL',64),('BENUTZER',12),\n"
      "          ('PASSWORT',12),('TRANSPROT',1),('TERMMODE',40),('NOTIZEN',254)]\n"
      "rows = [{'BEZCHNG': 'Zapatería Muñoz', 'TELEFON': '030 998877', 'ORT': 'Sevilla'},\n"
      "        {'BEZCHNG': 'Bäckerei', 'TELEFAX': '0401112'}]\n"
      "reclen = 1 + sum(w for _, w in fields)\n"
      "head = struct.pack('<BBBBIHH20x', 3, 124, 5, 17, len(rows), 32 + 32 * len(fields) + 1,"
      " reclen)\n"
      "for name, width in fields:\n"
      "    head += struct.pack('<11sc4xBB14x', name.encode('ascii'), b'C', width, 0)\n"
      "head += b'\\r'\n"
      "body = b''\n"
      "for row in rows:\n"
      "    body += b' '\n"
      "    for name, width in fields:\n"
      "        v = row.get(name, '').encode('cp850')\n"
      "        body += v + (b'\\0' if name == 'ORT' else b' ') * (width - len(v))\n"
      "open('" +
      path + "', 'wb').write(head + body)\n";
  int status = 0;
  test::RunPython(script, &status);
  ASSERT_EQ(status, 0);
  AddressTable table;
  ASSERT_TRUE(table.Open(path));
  // With this area code, the local number 998877 finds the record that stores "030 998877".
  table.SetAreaCode("030");
  AddressRecord r;
  // First and Next return record numbers. The order comes from the designation, so the second row
  // of the file is delivered first.
  ASSERT_EQ(table.First(r), 2);  // 'B' before 'Z'
  EXPECT_EQ(r[AddressRecord::kDesignation], "Bäckerei");
  ASSERT_EQ(table.Next(r), 1);
  EXPECT_EQ(r[AddressRecord::kDesignation], "Zapatería Muñoz");
  EXPECT_EQ(r[AddressRecord::kPlace], "Sevilla");
  EXPECT_EQ(table.FindNumber("998877", AddressTable::kMatchTelephone), 1);
  // This number stands in TELEFAX of the second row, so a search of the telephone field alone
  // would not find it.
  EXPECT_EQ(table.FindNumber("0401112", 3), 2);
  EXPECT_EQ(table.FindDesignation("Za"), 1);
  // r still holds record 1, whose designation is taken, so nothing is stored. With a new
  // designation the same record goes in as the third.
  EXPECT_EQ(table.Append(r), AddressTable::kDesignationExists);
  r[AddressRecord::kDesignation] = "Nuevo";
  EXPECT_EQ(table.Append(r), AddressTable::kStored);
  ASSERT_TRUE(table.Close());
  // The other tool marked no code page: the reader is told.
  const std::string dump = DumpWithDbfread(path, ", encoding='cp850'");
  // Just the first line is compared: the header count and the records found must agree at 3 after
  // our append to the other tool's file.
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "count 3 3 cp850");
}

}  // namespace
}  // namespace lumo
