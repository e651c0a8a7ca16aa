/*
 * Checks the number parsing and price formatting of settings texts while a comma locale is active,
 * so a C library call that follows the locale would give wrong results here. The fixture sets and
 * resets the process locale around each test; the tables then cover leading text, signs, overflow
 * and the separator passed in by the caller.
 */
#include "settings/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace lumo {
namespace {

// The desktop program runs under the user's locale (a decimal comma under
// es_ES); the results must not change with it. scripts/test generates es_ES.
class NumberText : public testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "es_ES.UTF-8"); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// A sign must stand directly before the digits, so "- 3" gives 0, and values beyond 32 bits stop
// at the nearest limit instead of wrapping.
TEST_F(NumberText, LeadingIntegerReadsLikeAtoi) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"12", 12},
      {"  -7x", -7},
      {"+5", 5},
      {"\t\n 3", 3},
      {"abc", 0},
      {"", 0},
      {"- 3", 0},
      {"1.9", 1},
      {"2147483647", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

TEST_F(NumberText, LeadingDecimalReadsTheUsualNotationWithAPoint) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.12", 0.12}, {" -1.5e2x", -150}, {"+2.25", 2.25}, {".5", 0.5},        {"5.", 5},
      {"1e", 1},      {"1e+", 1},         {"2E-1", 0.2},   {".", 0},           {"abc", 0},
      {"", 0},        {"1,5", 1},         {"1e-400", 0},   {"0.12 EUR", 0.12},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(LeadingDecimal("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingDecimal("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingDecimal("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(LeadingDecimal("1" + std::string(400, '0')), std::numeric_limits<double>::infinity());
}

TEST_F(NumberText, PriceTextUsesTheMonetaryDecimalSeparator) {
  EXPECT_EQ(FormatPriceText(0.12f, ","), "0,120");
  EXPECT_EQ(FormatPriceText(0.12f, "."), "0.120");
  EXPECT_EQ(FormatPriceText(12.3456f, ",."), "12,346");  // first character only
  // An empty separator falls back to a point. 0.0005f is held slightly above 0.0005, so three
  // decimals round it to 0.001.
  EXPECT_EQ(FormatPriceText(0.0005f, ""), "0.001");
  // The Arabic separator takes two bytes in UTF-8: the first character of the separator text is
  // taken whole, not its first byte.
  EXPECT_EQ(FormatPriceText(-1.5f, "٫"), "-1٫500");

  EXPECT_FLOAT_EQ(ParsePriceText("0,12", ","), 0.12f);
  EXPECT_FLOAT_EQ(ParsePriceText(" 1,5 €", ","), 1.5f);
  EXPECT_FLOAT_EQ(ParsePriceText("0.12", ","), 0.12f);  // a point still reads
  EXPECT_FLOAT_EQ(ParsePriceText("1٫25", "٫"), 1.25f);
  EXPECT_FLOAT_EQ(ParsePriceText("EUR 1", ","), 0.0f);
  EXPECT_FLOAT_EQ(ParsePriceText(FormatPriceText(0.061f, ","), ","), 0.061f);
}

}  // namespace
}  // namespace lumo
