/*
 * Checks that texts are found by their number, and that an unknown number gives an empty text or
 * no value.
 */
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

}  // namespace
}  // namespace lumo
