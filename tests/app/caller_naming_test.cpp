/*
 * Stores one address in a fresh table and looks it up by several numbers, expecting its
 * designation for the telephone or fax number and nothing otherwise.
 */
#include "app/caller_naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "addressbook/address_table.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

TEST(NameFromAddressBookTest, FindsTheDesignationByTelephoneOrFaxNumber) {
  test::TempFolder dir;
  AddressTable table;
  ASSERT_TRUE(table.Open(dir / "Lumoadr.dbf"));
  AddressRecord ana;
  ana[AddressRecord::kDesignation] = "Ana García";
  ana[AddressRecord::kTelephone] = "030 / 123 45 67";
  ana[AddressRecord::kFax] = "030 7654321";
  ASSERT_EQ(table.Append(ana), AddressTable::kStored);
  // The stored "030 / 123 45 67" must match "0301234567", so punctuation does not count. Input
  // without a full number, even an empty one, finds no name.
  struct Case {
    const char* number;
    std::optional<std::string> name;
  } cases[] = {
      {"0301234567", "Ana García"}, {"0307654321", "Ana García"}, {"0309999999", std::nullopt},
      {"", std::nullopt},           {"#2", std::nullopt},         {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameFromAddressBook(table, c.number), c.name) << c.number;
  }
}

}  // namespace
}  // namespace lumo
