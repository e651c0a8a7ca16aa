#include "resources/string_table.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(StringTable, FindsMessagesAndTheirExplanations) {
  EXPECT_EQ(LoadString(10901), "El equipo telefónico no responde.");
  EXPECT_TRUE(StringTable::Instance().Contains(11903));
  EXPECT_EQ(LoadString(30612), "&Sí");
  EXPECT_EQ(LoadString(1), "");
  EXPECT_FALSE(StringTable::Instance().Find(1).has_value());
}

TEST(StringTable, EveryIdIsDefinedOnce) {
  EXPECT_EQ(StringTable::Instance().DuplicateIds(), std::vector<int>{});
}

TEST(StringTable, EveryMessageHasItsExplanation) {
  for (int id = 10000; id < 11000; ++id) {
    if (StringTable::Instance().Contains(id)) {
      EXPECT_TRUE(StringTable::Instance().Contains(id + 1000)) << "no explanation for " << id;
    }
  }
}

}  // namespace
}  // namespace lumo
