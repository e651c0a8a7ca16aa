// The texts the application shell relies on are in the string table.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "app/ui/main_window_ids.h"
#include "resources/string_table.h"

namespace lumo {
namespace {

// Takes a plain number because the ids below are computed from offsets and have no enumerator to
// pass to LoadString.
std::string Numbered(int id) {
  return StringTable::Instance().Get(id);
}

// Every message has its explanation at id + 1000 (messages.txt lists them all).
TEST(AppStrings, EveryMessageHasAnExplanation) {
  // LUMO_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
  // path at compile time.
  std::ifstream messages(LUMO_SOURCE_DIR "/resources/strings/messages.txt");
  ASSERT_TRUE(messages.is_open());
  std::string line;
  int count = 0;
  // An entry starts with its number and a tab; lines of another shape are skipped.
  std::regex entry(R"(^(\d+)\t)");
  while (std::getline(messages, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, entry)) continue;
    int id = std::stoi(match[1]);
    // The range keeps explanations from being taken for messages: 10005 needs 11005, but 11005
    // needs no 12005.
    if (id < 10000 || id > 10999) continue;
    ++count;
    EXPECT_FALSE(StringTable::Instance().Get(id + 1000).empty()) << "no explanation for " << id;
  }
  // Guards against an empty pass: if the file's format changed and no line matched, the loop would
  // check nothing and still succeed.
  EXPECT_GT(count, 50);
}

// The main window's controls and tool bar buttons have their tips (18000 + id,
// 19000 + k) and status bar texts (17000 + id, 18000 + k), its menu commands
// their help at the command id.
TEST(AppStrings, TooltipsStatusHelpAndMenuHelpOfTheMainWindow) {
  using C = ControlId;
  const ControlId controls[] = {C::kNumberField,      C::kActiveExtension1, C::kActiveExtension2,
                                C::kActiveExtension3, C::kActiveExtension4, C::kInternalCall1,
                                C::kInternalCall2,    C::kInternalCall3,    C::kInternalCall4,
                                C::kCallAll,          C::kAddressList,      C::kDial,
                                C::kHangUp,           C::kStatusReport,     C::kNewAddress,
                                C::kDeleteMark,       C::kEditAddress,      C::kSearchAddress};
  // The ranges overlap: 18041 is the status text of button 41 and would also be the tip of a
  // control numbered 41, so new control ids must stay clear of the button numbers.
  for (ControlId id : controls) {
    EXPECT_FALSE(Numbered(ToInt(id) + 18000).empty()) << ToInt(id);
    EXPECT_FALSE(Numbered(ToInt(id) + 17000).empty()) << ToInt(id);
  }
  for (int k : {41, 42, 43}) {
    EXPECT_FALSE(Numbered(19000 + k).empty()) << k;
    EXPECT_FALSE(Numbered(18000 + k).empty()) << k;
  }
  using M = CommandId;
  const CommandId commands[] = {M::kSettings,    M::kChargeOverview, M::kExit,
                                M::kStatusBar,   M::kClearReport,    M::kDialAddress,
                                M::kEditAddress, M::kNewAddress,     M::kDeleteMark,
                                M::kReorganise,  M::kSearchAddress,  M::kOpenAddressFile,
                                M::kImport,      M::kExport,         M::kPrint,
                                M::kHelpTopics,  M::kAbout};
  // Commands need no offset, so a command id must not coincide with the number of another text in
  // the table.
  for (CommandId id : commands) EXPECT_FALSE(Numbered(ToInt(id)).empty()) << ToInt(id);
  // The checks above accept any text that is not empty; these compare the wording for a few ids,
  // so a shifted table would show up.
  EXPECT_EQ(LoadString(StringId::kTipDial), "Marcar");
  EXPECT_EQ(LoadString(StringId::kStatusHelpDial),
            "Selecciona el número de llamada en el campo situado sobre la extensión interna "
            "activa.");
  EXPECT_NE(LoadExplanation(MessageId::kResolutionNotSupported).find("800 × 600"),
            std::string::npos);
}

}  // namespace
}  // namespace lumo
