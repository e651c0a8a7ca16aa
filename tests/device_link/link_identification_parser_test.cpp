#include <gtest/gtest.h>

#include "device_link/identification_parser.h"

namespace lumo {
namespace {

struct ParseCase {
  std::string text;
  bool complete;
  IdentificationFields expected;
};

IdentificationFields Fields(std::string version, std::string date, std::string time,
                            std::string type, std::string subtype = {}, std::string update = {}) {
  IdentificationFields f;
  f.version = std::move(version);
  f.date = std::move(date);
  f.time = std::move(time);
  f.type = std::move(type);
  f.subtype = std::move(subtype);
  f.update = std::move(update);
  return f;
}

class ParseIdentificationTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIdentificationTest, ReadsThePairsBeforeTheFinalOne) {
  const ParseCase& c = GetParam();
  IdentificationFields fields;
  EXPECT_EQ(ParseIdentification(c.text, fields), c.complete);
  EXPECT_EQ(fields.version, c.expected.version);
  EXPECT_EQ(fields.date, c.expected.date);
  EXPECT_EQ(fields.time, c.expected.time);
  EXPECT_EQ(fields.type, c.expected.type);
  EXPECT_EQ(fields.subtype, c.expected.subtype);
  EXPECT_EQ(fields.update, c.expected.update);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIdentificationTest,
    ::testing::Values(
        // Trailing blanks go; unknown keys and the final pair are not used.
        ParseCase{"$Version: 2.10  $Type: X$End: -", true, Fields("2.10", "", "", "X")},
        // The only pair is the final one: nothing taken, the type keeps its default.
        ParseCase{"$Version: 2.10", true, Fields("", "", "", "KoboldQ")},
        ParseCase{"", false, Fields("", "", "", "KoboldQ")},
        ParseCase{"no pairs at all", false, Fields("", "", "", "KoboldQ")},
        // A pair without ':' stops the parser; what came before stays.
        ParseCase{"$Version: 1.0$Broken", false, Fields("1.0", "", "", "KoboldQ")},
        ParseCase{"$Version: 1.2$Date: 01.02.99$Time: 10:00$Subtype: S$Update: U$End: x", true,
                  Fields("1.2", "01.02.99", "10:00", "KoboldQ", "S", "U")},
        // Keys are case-sensitive; a repeated key takes the later value.
        ParseCase{"$version: 9$Version: 1$Version: 2$End: x", true, Fields("2", "", "", "KoboldQ")},
        // Keys are cut at 9 characters, values at 29.
        ParseCase{"$Subtype123: a$Version: 123456789012345678901234567890123$End: x", true,
                  Fields("12345678901234567890123456789", "", "", "KoboldQ")},
        // A blank value keeps its first character; a missing blank loses one character.
        ParseCase{"$Type:  $Subtype:AB$End: x", true, Fields("", "", "", " ", "B")},
        // The text ends at its terminator.
        ParseCase{std::string("$Version: 1$End: x\0$Type: Z$E: y", 32), true,
                  Fields("1", "", "", "KoboldQ")}));

}  // namespace
}  // namespace lumo
