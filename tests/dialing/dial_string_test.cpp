/*
 * Checks how typed text becomes the string to dial, and which warning appears when nothing can be
 * dialled. Each table row runs ComposeDialString against a recording UI, then compares both the
 * returned string and the recorded messages. The other tests cover the length limit, the texts
 * behind the message ids and the fixed codes for internal and group calls.
 */
#include "dialing/dial_string.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/string_table.h"
#include "tests/support/recording_ui.h"

namespace lumo {
namespace {

struct DialCase {
  const char* typed;
  const char* prefix;
  const char* expected;              // nullptr: nothing is sent
  std::optional<MessageId> message;  // none: no message
};

TEST(ComposeDialString, FromTypedText) {
  // Two-digit entries 50, 55 and 89 go out unchanged, while 49 and 90 get a leading 0 for an
  // outside line. The '+' is replaced before that 0 is added: with prefix 00, +49301234 becomes
  // 0049301234 and then 00049301234.
  const DialCase cases[] = {
      {"2", "", "2", std::nullopt},
      {"9", "", "9", std::nullopt},
      {" 4 ", "", "4", std::nullopt},
      {"5", "", nullptr, MessageId::kInvalidNumber},
      {"0", "", nullptr, MessageId::kInvalidNumber},
      {"*", "", nullptr, MessageId::kInvalidNumber},
      {"#", "", nullptr, MessageId::kInvalidNumber},
      {"", "", nullptr, MessageId::kNoNumber},
      {" - ", "", nullptr, MessageId::kNoNumber},
      {"abc", "", nullptr, MessageId::kNoNumber},
      {"+", "", nullptr, MessageId::kNoNumber},  // no prefix here: the '+' alone filters to nothing
      {"55", "", "55", std::nullopt},
      {"50", "", "50", std::nullopt},
      {"89", "", "89", std::nullopt},
      {"49", "", "049", std::nullopt},
      {"90", "", "090", std::nullopt},
      {"12", "", "012", std::nullopt},
      {"5*", "", "05*", std::nullopt},
      {"030 1234-5", "", "003012345", std::nullopt},
      {"+49301234", "00", "00049301234", std::nullopt},
      {"+49301234", "", "049301234", std::nullopt},
      {"+", "00", "000", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new recorder per row keeps messages of earlier rows out of the count.
    test::RecordingUi ui;
    const auto dial = ComposeDialString(c.typed, c.prefix, ui.Services());
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    if (c.expected) {
      // ASSERT leaves the test here, so an empty optional is never dereferenced below.
      ASSERT_TRUE(dial.has_value());
      EXPECT_EQ(*dial, c.expected);
    } else {
      EXPECT_FALSE(dial.has_value());
    }
    if (c.message) {
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].id, c.message);
      EXPECT_EQ(ui.Messages()[0].tone, Tone::kWarning);
      EXPECT_EQ(ui.Messages()[0].buttons, ButtonSet::kOk);
    } else {
      EXPECT_TRUE(ui.Messages().empty());
    }
  }
}

TEST(ComposeDialString, LongNumbersFitThirtyCharacters) {
  test::RecordingUi ui;
  // A 29-character external number gives a 30-character dial string, sent whole.
  EXPECT_EQ(ComposeDialString(std::string(29, '5'), "", ui.Services()), "0" + std::string(29, '5'));
  // Longer input is cut by the filter first.
  EXPECT_EQ(ComposeDialString(std::string(45, '7'), "", ui.Services()), "0" + std::string(29, '7'));
  // Cutting is silent: 16 of the 45 sevens are lost without a warning.
  EXPECT_TRUE(ui.Messages().empty());
}

TEST(ComposeDialString, MessagesHaveTextsAndExplanations) {
  for (MessageId id : {MessageId::kNoNumber, MessageId::kInvalidNumber}) {
    EXPECT_FALSE(LoadString(id).empty()) << ToInt(id);
    EXPECT_FALSE(LoadExplanation(id).empty()) << ToInt(id);
  }
}

TEST(DialCodes, InternalAndGroupCalls) {
  EXPECT_EQ(InternalCallDialString(0), "1");
  EXPECT_EQ(InternalCallDialString(3), "4");
  // Indexes count from 0 and digits from 1, so 3 gives "4"; 4 and -1 give an empty string.
  EXPECT_EQ(InternalCallDialString(4), "");
  EXPECT_EQ(InternalCallDialString(-1), "");
  EXPECT_EQ(GroupCallCode("PTT_NL"), "6");
  EXPECT_EQ(GroupCallCode("KBQ-V2"), "9");
  EXPECT_EQ(GroupCallCode(""), "9");
}

}  // namespace
}  // namespace lumo
