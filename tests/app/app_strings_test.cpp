// The texts the application shell relies on are in the string table.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "resources/string_table.h"

namespace lumo {
namespace {

std::string Numbered(int id) {
  return StringTable::Instance().Get(id);
}

// Every message has its explanation at id + 1000 (messages.txt lists them all).
TEST(AppStrings, EveryMessageHasAnExplanation) {
  std::ifstream messages(LUMO_SOURCE_DIR "/resources/strings/messages.txt");
  ASSERT_TRUE(messages.is_open());
  std::string line;
  int count = 0;
  std::regex entry(R"(^(\d+)\t)");
  while (std::getline(messages, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, entry)) continue;
    int id = std::stoi(match[1]);
    if (id < 10000 || id > 10999) continue;
    ++count;
    EXPECT_FALSE(StringTable::Instance().Get(id + 1000).empty()) << "no explanation for " << id;
  }
  EXPECT_GT(count, 50);
}

// The main window's controls and tool bar buttons have their tips (18000 + id,
// 19000 + k) and status bar texts (17000 + id, 18000 + k), its menu commands
// their help at the command id.
TEST(AppStrings, TooltipsStatusHelpAndMenuHelpOfTheMainWindow) {
  const int controls[] = {1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,
                          1021, 1022, 1029, 1030, 1031, 1033, 1034, 1035, 1036};
  for (int id : controls) {
    EXPECT_FALSE(Numbered(id + 18000).empty()) << id;
    EXPECT_FALSE(Numbered(id + 17000).empty()) << id;
  }
  for (int k : {41, 42, 43}) {
    EXPECT_FALSE(Numbered(19000 + k).empty()) << k;
    EXPECT_FALSE(Numbered(18000 + k).empty()) << k;
  }
  const int commands[] = {40000, 40001, 40002, 40021, 40022, 40050, 40051, 40052, 40053,
                          40055, 40056, 40057, 40058, 40059, 40060, 40080, 40081};
  for (int id : commands) EXPECT_FALSE(Numbered(id).empty()) << id;
  EXPECT_EQ(LoadString(StringId::kTipDial), "Marcar");
  EXPECT_EQ(LoadString(StringId::kStatusHelpDial),
            "Selecciona el número de llamada en el campo situado sobre la extensión interna "
            "activa.");
  EXPECT_NE(LoadExplanation(MessageId::kResolutionNotSupported).find("800 × 600"),
            std::string::npos);
}

}  // namespace
}  // namespace lumo
