/*
 * Looks up texts in the one shared string table: known ids give their Spanish text, an unknown id
 * an empty one.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(StringTable, FindsMessagesAndTheirExplanations) {
  EXPECT_EQ(LoadString(MessageId::kNoReply), "El equipo telefónico no responde.");
  EXPECT_TRUE(StringTable::Instance().Contains(ExplanationId(MessageId::kDeviceNotFound)));
  EXPECT_EQ(LoadString(StringId::kCaptionYes), "&Sí");
  EXPECT_EQ(StringTable::Instance().Get(1), "");
  // Get returns "" for an unknown id; Find can tell that apart from an empty text.
  EXPECT_FALSE(StringTable::Instance().Find(1).has_value());
}

TEST(StringTable, EveryIdIsDefinedOnce) {
  EXPECT_EQ(StringTable::Instance().DuplicateIds(), std::vector<int>{});
}

TEST(StringTable, EveryMessageHasItsExplanation) {
  // An explanation's id lies 1000 above its message: 10005 pairs with 11005.
  for (int id = 10000; id < 11000; ++id) {
    if (StringTable::Instance().Contains(id)) {
      EXPECT_TRUE(StringTable::Instance().Contains(id + 1000)) << "no explanation for " << id;
    }
  }
}

}  // namespace
}  // namespace lumo
