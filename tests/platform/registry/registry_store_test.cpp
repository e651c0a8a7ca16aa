/*
 * Checks the registry held in memory: a RegistryStore finds, lists and deletes keys by path, and
 * each RegistryKey keeps its values in order. Paths and names are compared without regard to case,
 * yet the spelling used first is the one that stays. Names go in and come out as UTF-8 but are
 * stored in Windows-1252. Whatever a line of a registry file could not hold is refused at this
 * level already.
 */
#include "platform/registry/registry_store.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(RegistryStore, PathsMatchWithoutCaseAndInTheirCanonicalForm) {
  RegistryStore store;
  // The root key is put into capitals and the backslash at the end dropped; the other parts keep
  // their spelling.
  RegistryKey* key = store.CreateKey("hkey_users\\.Default\\Software\\Versión\\");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Path(), "HKEY_USERS\\.Default\\Software\\Versión");
  EXPECT_EQ(key->RawPath(), "HKEY_USERS\\.Default\\Software\\Versi\xF3n");
  // Matching also folds the accented Ó and treats a doubled backslash as one.
  EXPECT_EQ(store.FindKey("HKEY_USERS\\.DEFAULT\\\\software\\VERSIÓN"), key);
  // Creating a key that exists returns the same object, so earlier pointers and values stay in
  // use.
  EXPECT_EQ(store.CreateKey("HKEY_USERS\\.default\\SOFTWARE\\versión"), key);
  EXPECT_EQ(store.KeyCount(), 1u);
  EXPECT_EQ(store.FindKey("HKEY_USERS\\.Default"), nullptr);  // parents are not implied
}

TEST(RegistryStore, RefusesPathsAFileCouldNotHold) {
  RegistryStore store;
  // Refused are paths without a full root key name, including the short form HKLM, and those with
  // a line break, which would split the key line.
  for (const char* path :
       {"", "\\", "Software\\Lumo", "HKLM\\Software", "HKEY_USERS\\a\nb", "HKEY_USERS\\a\rb"}) {
    EXPECT_EQ(store.CreateKey(path), nullptr) << path;
  }
  EXPECT_EQ(store.KeyCount(), 0u);
}

TEST(RegistryStore, DeletesAKeyWithEverythingBelowIt) {
  RegistryStore store;
  for (const char* path : {"HKEY_USERS\\A", "HKEY_USERS\\A\\B", "HKEY_USERS\\A\\B\\C",
                           "HKEY_USERS\\A B", "HKEY_USERS\\AB", "HKEY_USERS\\B"}) {
    store.CreateKey(path);
  }
  EXPECT_TRUE(store.DeleteKey("hkey_users\\a"));
  EXPECT_FALSE(store.DeleteKey("HKEY_USERS\\A"));
  // "A B" and "AB" begin with the same letter but have no backslash after it, so they are not
  // below A.
  ASSERT_EQ(store.KeyCount(), 3u);
  EXPECT_EQ(store.KeyAt(0)->Path(), "HKEY_USERS\\A B");
  EXPECT_EQ(store.KeyAt(1)->Path(), "HKEY_USERS\\AB");
  EXPECT_EQ(store.KeyAt(2)->Path(), "HKEY_USERS\\B");
  EXPECT_EQ(store.KeyAt(3), nullptr);
}

TEST(RegistryStore, ListsSubKeysOnceEachAlsoThroughMissingParents) {
  RegistryStore store;
  for (const char* path :
       {"HKEY_LOCAL_MACHINE\\Soft\\Lumo", "HKEY_LOCAL_MACHINE\\Soft\\Lumo\\Com-Modes",
        "HKEY_LOCAL_MACHINE\\Soft\\Lumo 2", "HKEY_LOCAL_MACHINE\\Soft\\Deep\\Er",
        "HKEY_LOCAL_MACHINE\\Soft\\deep\\Other", "HKEY_LOCAL_MACHINE\\Softer"}) {
    store.CreateKey(path);
  }
  // Deep was never created itself and appears only through its two children, once and in its first
  // spelling. It was added last but is listed first, so the names come sorted.
  EXPECT_EQ(store.SubKeyNames("HKEY_LOCAL_MACHINE\\Soft"),
            (std::vector<std::string>{"Deep", "Lumo", "Lumo 2"}));
  EXPECT_EQ(store.SubKeyNames("HKEY_LOCAL_MACHINE"), (std::vector<std::string>{"Soft", "Softer"}));
}

TEST(RegistryKey, KeepsOrderAndSpellingAcrossReplacementsAndDeletions) {
  RegistryKey key("HKEY_USERS\\A");
  for (int i = 0; i < 100; ++i)
    key.SetDword("Value" + std::to_string(i), static_cast<std::uint32_t>(i));
  EXPECT_TRUE(key.SetString("VALUE5", "text"));  // replaces Value5 in its place
  // Removes 80 of the 100 values; with "Late" added, 21 remain. Value90 moves up to index 10, and
  // lookups by name have to follow the shifted positions.
  for (int i = 10; i < 90; ++i) EXPECT_TRUE(key.Delete("value" + std::to_string(i)));
  EXPECT_FALSE(key.Delete("Value50"));
  key.SetDword("Late", 1);

  ASSERT_EQ(key.ValueCount(), 21u);
  EXPECT_EQ(key.ValueAt(5)->name, "Value5");
  EXPECT_EQ(key.ValueAt(5)->TextUtf8(), "text");
  EXPECT_EQ(key.ValueAt(9)->name, "Value9");
  EXPECT_EQ(key.ValueAt(10)->name, "Value90");
  EXPECT_EQ(key.ValueAt(20)->name, "Late");
  EXPECT_EQ(key.ValueAt(21), nullptr);
  EXPECT_EQ(key.Find("value95")->FirstDword(), 95u);
  EXPECT_EQ(key.Find("Value50"), nullptr);
  // "Value95" and its like have seven characters. For the data, the five bytes of the text exceed
  // the four of a DWORD.
  EXPECT_EQ(key.MaxNameLength(), 7u);
  EXPECT_EQ(key.MaxDataLength(), 5u);  // "text" and its terminator
}

TEST(RegistryKey, RefusesNamesAFileCouldNotHold) {
  RegistryKey key("HKEY_USERS\\A");
  EXPECT_FALSE(key.SetString("two\nlines", "x"));
  // The length 9 takes in the zero byte, at which a plain literal would end.
  EXPECT_FALSE(key.Set({std::string("zero\0byte", 9), kRegSz, {0}}));
  EXPECT_EQ(key.ValueCount(), 0u);
}

TEST(RegistryValue, ConvertsTextsBetweenUtf8AndWindows1252) {
  RegistryValue value = RegistryValue::String("Año", "Peña €");
  EXPECT_EQ(value.name, "A\xF1o");
  // The euro sign is the single byte 0x80 in Windows-1252, and the terminator is part of the data.
  EXPECT_EQ(value.data, (std::vector<std::uint8_t>{'P', 'e', 0xF1, 'a', ' ', 0x80, 0}));
  EXPECT_EQ(value.NameUtf8(), "Año");
  EXPECT_EQ(value.TextUtf8(), "Peña €");
  EXPECT_EQ(RegistryValue::Dword("n", 0x12345678).data,
            (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
  // The type does not matter, and two bytes are enough: the lowest comes first, so 05 01 gives
  // 0x05 + 0x01 * 256 = 0x105.
  EXPECT_EQ((RegistryValue{"n", kRegBinary, {0x05, 0x01}}).FirstDword(), 0x105u);
}

}  // namespace
}  // namespace lumo
