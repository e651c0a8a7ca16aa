#include "dialing/number_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "dialing/international_prefix.h"

namespace lumo {
namespace {

struct FilterCase {
  const char* text;
  int mode;
  const char* prefix;
  const char* expected;
};

TEST(FilterNumber, ModesFromTable) {
  const FilterCase cases[] = {
      {"030 1234-5", 0, "", "03012345"},
      {"+49 (30) 1234*#", 0, "00", "49301234"},
      {"abc", 0, "", ""},
      {"", 3, "00", ""},
      {"030 1234-5", 3, "", "03012345"},
      {"*21#", 3, "", "*21#"},
      {"+49301234", 3, "00", "0049301234"},
      {"+49301234", 3, "", "49301234"},
      {"+49+30", 3, "00", "004930"},  // only the first '+' is replaced
      {"0+1", 3, "00", "0001"},       // the prefix goes where the '+' stands
      {"12+34", 3, "00", "120034"},   // nothing typed before the '+' is lost
      {"ä1ö2", 3, "", "12"},          // UTF-8 letters are dropped byte by byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilterNumber(c.text, c.mode, c.prefix), c.expected)
        << "text '" << c.text << "' mode " << c.mode << " prefix '" << c.prefix << "'";
  }
}

TEST(FilterNumber, KeepsAtMost29Characters) {
  const std::string digits(40, '7');
  EXPECT_EQ(FilterNumber(digits, 0, ""), std::string(29, '7'));
  EXPECT_EQ(FilterNumber(digits, 3, ""), std::string(29, '7'));
  // The prefix counts towards the limit.
  EXPECT_EQ(FilterNumber(std::string(28, '1') + "+5", 3, "00"), std::string(28, '1') + "0");
  EXPECT_EQ(FilterNumber("1-2 3" + std::string(30, '4'), 0, ""), "123" + std::string(26, '4'));
}

TEST(FilterNumber, ModeZeroIgnoresThePrefix) {
  EXPECT_EQ(FilterNumber("+49 30", 0), "4930");
}

struct CompareCase {
  const char* a;
  const char* b;
  int mode;
  const char* prefix;
  bool expected;
};

TEST(CompareNumbers, ModesFromTable) {
  const CompareCase cases[] = {
      // Mode 1: equality, or equal with the area code in front of one side.
      {"301234", "301234", 1, "030", true},
      {"1234", "0301234", 1, "030", true},
      {"0301234", "1234", 1, "030", true},
      {"0301234", "0301234", 1, "030", true},
      {"0301234", "0300301234", 1, "030", false},  // a already begins with the prefix
      {"1234", "0401234", 1, "030", false},
      {"1234", "01234", 1, "", false},
      {"", "030", 1, "030", false},  // an empty number never matches the area code alone
      // The joined text is cut to 29 characters before comparing.
      {"1234567890123456789012345678", "03012345678901234567890123456", 1, "030", true},
      {"1234567890123456789012345678", "030123456789012345678901234567", 1, "030", false},
      // Mode 2: equality, or the shorter is a final part of the longer when b has > 2 chars.
      {"0301234", "1234", 2, "", true},
      {"1234", "0301234", 2, "", true},
      {"34", "1234", 2, "", true},
      {"1234", "34", 2, "", false},  // b too short
      {"12", "12", 2, "", true},
      {"1235", "0301234", 2, "", false},
      {"", "1234", 2, "", false},  // an empty number never matches a real one
      {"1234", "", 2, "", false},
      {"", "", 2, "", true},
      // Any other mode is plain equality.
      {"1234", "01234", 0, "0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNumbers(c.a, c.b, c.mode, c.prefix), c.expected)
        << "a '" << c.a << "' b '" << c.b << "' mode " << c.mode << " prefix '" << c.prefix << "'";
  }
}

TEST(InternationalPrefix, FromCountryCode) {
  EXPECT_EQ(InternationalPrefixForCountryCode("49"), "00");
  EXPECT_EQ(InternationalPrefixForCountryCode("34"), "");
  EXPECT_EQ(InternationalPrefixForCountryCode(""), "");
  EXPECT_EQ(InternationalPrefixForCountryCode("49x"), "");
}

TEST(InternationalPrefix, FromInstalledLocales) {
  // The test script generates de_DE.UTF-8 and es_ES.UTF-8.
  EXPECT_EQ(InternationalPrefixOfLocale("de_DE.UTF-8"), "00");
  EXPECT_EQ(InternationalPrefixOfLocale("es_ES.UTF-8"), "");
  EXPECT_EQ(InternationalPrefixOfLocale("C"), "");
  EXPECT_EQ(InternationalPrefixOfLocale("xx_NOWHERE.UTF-8"), "");
}

}  // namespace
}  // namespace lumo
