/*
 * Checks which link texts yield a number to dial and which are refused, and separately which texts
 * count as dial links at all. A table of links drives the first test through NumberOfDialLink,
 * while the second asks IsDialLink alone.
 */
#include "dialing/dial_link.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(DialLink, OnlyAPlainNumberIsTakenFromALink) {
  // The length limit is sharp: 29 digits come through whole, 30 are refused rather than cut. %20
  // decodes to a space, which is dropped, and %23 to '#', which is kept.
  const struct {
    const char* link;
    const char* number;  // nullptr: refused
  } cases[] = {
      {"tel:+49301234567", "+49301234567"},
      {"TEL:+49-30-123.45(67)", "+49301234567"},
      {"tel:030%201234567", "0301234567"},
      {"callto:+49301234567", "+49301234567"},
      {"callto://0301234567", "0301234567"},
      {"tel:*21%23", "*21#"},
      {"tel:55", "55"},
      {"tel:12345678901234567890123456789", "12345678901234567890123456789"},
      // Refused: not a number, parameters, escapes of other characters, a
      // '+' inside, empty, too long for the number field, another scheme.
      {"tel:+49301234567;phone-context=example.com", nullptr},
      {"callto:someone", nullptr},
      {"tel:0301234567%0a--demo", nullptr},
      {"tel:030%2", nullptr},
      {"tel:030$(reboot)", nullptr},
      {"tel:030+1234", nullptr},
      {"tel:", nullptr},
      {"tel:+", nullptr},
      {"tel:-.-", nullptr},
      {"tel:123456789012345678901234567890", nullptr},
      {"sip:0301234567", nullptr},
      {"0301234567", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> number = NumberOfDialLink(c.link);
    if (c.number) {
      EXPECT_EQ(number, std::optional<std::string>(c.number)) << c.link;
    } else {
      EXPECT_EQ(number, std::nullopt) << c.link;
    }
  }
}

TEST(DialLink, TheSchemesAreRecognisedInAnyCase) {
  EXPECT_TRUE(IsDialLink("tel:1"));
  // The scheme alone decides here, since x is no number.
  EXPECT_TRUE(IsDialLink("Callto:x"));
  EXPECT_FALSE(IsDialLink("--demo"));
  EXPECT_FALSE(IsDialLink("hidden"));
  EXPECT_FALSE(IsDialLink("te"));
}

}  // namespace
}  // namespace lumo
