// The console commands of lumo-sim against a live simulated device.
#include "sim/sim_console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "resources/string_table.h"
#include "tests/sim/pc_peer.h"

namespace lumo::sim {
namespace {

using namespace std::chrono_literals;
using Phase = CallModel::Phase;

class SimConsoleTest : public ::testing::Test {
 protected:
  // Empties the stream first, so the result is the answer to this line alone. Execute must return
  // true here, which is why the test of "quit" calls it directly.
  std::string Run(const std::string& line) {
    out_.str("");
    EXPECT_TRUE(console_.Execute(line));
    return out_.str();
  }

  // The order of the members matters: the clock comes before the device that runs on it, and pc_
  // after device_, because its destructor still detaches itself from the device.
  ScaledClock clock_{50};
  ScopedClock scoped_{clock_};
  SimDevice device_;
  test::PcPeer pc_{device_, /*autoAck=*/true};
  std::ostringstream out_;
  SimConsole console_{device_, out_};
};

TEST_F(SimConsoleTest, CommandsDriveTheExtensions) {
  // The table below holds references to these two strings, so they have to be named variables that
  // outlive it.
  const std::string done = LoadString(StringId::kSimDone) + "\n";
  const std::string notNow = LoadString(StringId::kSimNotNow) + "\n";
  struct Case {
    const char* line;
    const std::string& answer;
    // Commands count extensions from 1 and the device from 0, so "ring 2" is checked at index 1.
    int ext;  // index
    Phase phase;
  };
  // The rows build on each other and can't be reordered. The second ring is refused because
  // extension 2 already rings, the second endwaiting because the waiting call is gone, and the
  // hangup because endcall has left the extension idle.
  const Case cases[] = {
      {"ring 2 0301234", done, 1, Phase::kRinging},
      {"ring 2 555", notNow, 1, Phase::kRinging},
      {"answer 2", done, 1, Phase::kTalkingIn},
      {"waiting 2 -", done, 1, Phase::kTalkingIn},
      {"endwaiting 2", done, 1, Phase::kTalkingIn},
      {"endwaiting 2", notNow, 1, Phase::kTalkingIn},
      {"endcall 2 3 60 0301234", done, 1, Phase::kIdle},
      {"hangup 2", notNow, 1, Phase::kIdle},
      {"unplug 4", done, 3, Phase::kAbsent},
      {"plug 4", done, 3, Phase::kIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.answer);
    EXPECT_EQ(device_.ExtensionPhase(c.ext), c.phase);
  }
  // The 3 in "endcall 2 3 60 0301234" arrives as charge units of extension 2.
  EXPECT_EQ(device_.Charges().Units(1), 3u);
  EXPECT_EQ(device_.Extension(1).name, "");
}

TEST_F(SimConsoleTest, BadCommandsAreNamedAndChangeNothing) {
  // Each line has a known command with one flaw: an extension beyond the four, a missing argument
  // or a word that doesn't fit. An unknown command gets a different answer, checked below.
  for (const char* line : {"ring 5 1", "ring 2", "answer x", "endcall 1 x 2 3", "silent maybe"}) {
    SCOPED_TRACE(line);
    EXPECT_THAT(Run(line), ::testing::StartsWith(LoadString(StringId::kSimBadArguments)));
  }
  EXPECT_THAT(Run("dance 1"), ::testing::StartsWith(LoadString(StringId::kSimUnknownCommand)));
  EXPECT_EQ(Run(""), "");
  for (int e = 0; e < 4; ++e) EXPECT_EQ(device_.ExtensionPhase(e), Phase::kIdle);
}

TEST_F(SimConsoleTest, SilenceStatusAndQuit) {
  Run("silent on");
  // The 2000 logical ms are only 40 real ms at this clock's speed.
  EXPECT_FALSE(pc_.Request(0x09, {}, 2000ms));
  Run("silent off");
  EXPECT_TRUE(pc_.Request(0x09));
  Run("ring 1 123");
  std::string status = Run("status");
  EXPECT_THAT(status,
              ::testing::HasSubstr(LoadString(StringId::kSimPhaseRinging) + " (0,0,1) 123"));
  // Both 0x09 requests count, including the one that got no reply during the silence.
  EXPECT_THAT(status, ::testing::HasSubstr(LoadString(StringId::kSimRequests) + " 2"));
  // A false result is how the console tells its caller to stop.
  EXPECT_FALSE(console_.Execute("quit"));
}

TEST_F(SimConsoleTest, StatusShowsTheConfigurationAndWhetherItIsStored) {
  std::string status = Run("status");
  EXPECT_THAT(status, ::testing::HasSubstr(
                          "Configuración de la extensión 1: MSNs: - - -; línea externa: activado; "
                          "aviso de llamada en espera suprimido: desactivado; llamada de grupo: "
                          "activado; CLIP activado; CLIR desactivado; COLP desactivado; COLR "
                          "desactivado; desvío por el segundo canal B: 255 -\n"));
  EXPECT_THAT(status, ::testing::HasSubstr("Desvíos en la central: ninguno\n"));
  EXPECT_THAT(status, ::testing::HasSubstr(LoadString(StringId::kSimStored)));

  SimConfig config = device_.Config();
  // Index 2 is extension 3. Its slots 0 and 2 are filled and slot 1 stays empty, so the status
  // shows "123# - 45".
  config.SetMsn(2, 0, "123#");
  config.SetMsn(2, 2, "45");
  config.clipClir[2] = 1;   // CLIP of extension 3 off (kept inverted)
  // The flags lie in groups of four, one entry per extension: 14 = 3 * 4 + 2 is extension 3 in the
  // fourth group.
  config.clipClir[14] = 1;  // COLR of extension 3 on
  // Each extension has 21 bytes, so extension 3 starts at 42. Its first byte is shown as a number
  // and the text after it as characters, which gives "1 7".
  config.diversions[2 * 21] = 1;
  config.diversions[2 * 21 + 1] = '7';
  device_.SetConfig(config);
  // The first argument selects the kind of diversion: 0 is shown as "incondicional" and 1 as "si
  // ocupado".
  device_.ProgramExchangeDiversion(0, "", "0301");
  device_.ProgramExchangeDiversion(1, "123", "0302");
  status = Run("status");
  EXPECT_THAT(status, ::testing::HasSubstr("extensión 3: MSNs: 123# - 45; "));
  EXPECT_THAT(status, ::testing::HasSubstr("CLIP desactivado; CLIR desactivado; COLP desactivado; "
                                           "COLR activado; desvío por el segundo canal B: 1 7\n"));
  EXPECT_THAT(status, ::testing::HasSubstr("Desvíos en la central: todos los MSNs incondicional "
                                           "0301; 123 si ocupado 0302\n"));
  EXPECT_THAT(status, ::testing::HasSubstr(LoadString(StringId::kSimNotStored)));
}

}  // namespace
}  // namespace lumo::sim
