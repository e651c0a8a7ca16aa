/*
 * Checks how an update file is judged against the connected device before anything is sent.
 * EvaluateUpdateFile turns the file's type and version into a text, while CheckUpdateFile also
 * reports status lines, shows message boxes and returns the loaded file or null. Small files
 * written to a temporary folder go in; the fixture records the status lines and RecordingUi the
 * messages, with queued answers standing in for the user. Together the tests follow the check
 * through its outcomes: missing file, wrong type, version not newer, damaged blocks and success.
 */
#include "update/update_file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/string_table.h"
#include "tests/support/recording_ui.h"
#include "tests/update/update_test_files.h"

namespace lumo {
namespace {

using test::Header;

// Two equal records with a marker between them make two blocks. A record is stored as 7 bytes, so
// a loaded file has 14 in total.
constexpr char kBody[] = ":0300300002337A1E\r\n;block\r\n:0300300002337A1E\r\n";

class UpdateFileCheckTest : public test::UpdateFileFolder {
 protected:
  // Starts with an empty status list, so a test sees the lines of its last check. The recorded
  // messages are not reset here, which is why the tests call ui_.Clear() themselves.
  std::unique_ptr<CUpdateFile> Check(const std::string& path, const ConnectedDevice& device) {
    status_.clear();
    return CheckUpdateFile(
        path, device, [this](const std::string& text) { status_.push_back(text); }, ui_.Services());
  }

  test::RecordingUi ui_;
  std::vector<std::string> status_;
};

struct EvaluationCase {
  const char* name;
  std::string bytes;  // empty: no file
  ConnectedDevice device;
  std::string expected;
};

// The header is enough for an evaluation: several cases have no body and still get a version text.
// When the types differ, the connected device chooses the wording, so the same KBQ-V2 file gets
// one text for a KBQ-USB device and another for PTT_NL.
TEST_F(UpdateFileCheckTest, EvaluationTexts) {
  const auto text = [](StringId id) { return LoadString(id); };
  // The version appears as pairs of digits, each followed by a period: "0102" becomes "01.02.",
  // which is older than 01.03.36 and not recommended. An equal version is not recommended either.
  const EvaluationCase cases[] = {
      {"no file", "", {"KBQ-V2", "01.03.36"}, text(StringId::kUpdateNoInformation)},
      {"USB, newer",
       Header("KBQ-USB", "010400") + kBody,
       {"KBQ-USB", "01.03.36"},
       text(StringId::kUpdateFileVersionUsb) + "01.04.00." + text(StringId::kUpdateRecommended)},
      {"PC, equal",
       Header("KBQ-V2", "010336"),
       {"KBQ-V2", "01.03.36"},
       text(StringId::kUpdateFileVersionPc) + "01.03.36." + text(StringId::kUpdateNotRecommended)},
      {"PC, older",
       Header("KBQ-V2", "0102"),
       {"KBQ-V2", "01.03.36"},
       text(StringId::kUpdateFileVersionPc) + "01.02." + text(StringId::kUpdateNotRecommended)},
      {"other type",
       Header("KBQ-X", "0200"),
       {"KBQ-X", "01.03.36"},
       text(StringId::kUpdateFileVersion) + "02.00." + text(StringId::kUpdateRecommended)},
      {"wrong type for USB",
       Header("KBQ-V2", "0200"),
       {"KBQ-USB", "01.03.36"},
       text(StringId::kUpdateNotValidUsb)},
      {"wrong type for PC",
       Header("KBQ-USB", "0200"),
       {"KBQ-V2", "01.03.36"},
       text(StringId::kUpdateNotValidPc)},
      {"wrong type for another",
       Header("KBQ-V2", "0200"),
       {"PTT_NL", "01.03.36"},
       text(StringId::kUpdateNotValid)},
      {"no header",
       "garbage without semicolon",
       {"KBQ-V2", "01.03.36"},
       text(StringId::kUpdateNotValidPc)},
  };
  // The expected texts come from the same table as the results. If an entry were empty on both
  // sides, the comparison would pass without showing anything.
  for (StringId id :
       {StringId::kUpdateNoInformation, StringId::kUpdateNotValid, StringId::kUpdateFileVersion,
        StringId::kUpdateRecommended, StringId::kUpdateNotRecommended,
        StringId::kUpdateFileVersionUsb, StringId::kUpdateFileVersionPc,
        StringId::kUpdateNotValidUsb, StringId::kUpdateNotValidPc}) {
    ASSERT_FALSE(text(id).empty()) << ToInt(id);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "missing.dat" is never written, so its path leads to no file. The other cases overwrite the
    // same e.dat.
    const std::string path = c.bytes.empty() ? PathOf("missing.dat") : Write("e.dat", c.bytes);
    EXPECT_EQ(EvaluateUpdateFile(path, c.device), c.expected);
  }
}

// A missing file is reported twice: as a second status line after the "checking" one, and as a
// warning with just an OK button.
TEST_F(UpdateFileCheckTest, MissingFile) {
  ui_.Clear();
  EXPECT_EQ(Check(PathOf("missing.dat"), {"KBQ-V2", "01.03.36"}), nullptr);
  EXPECT_EQ(status_, (std::vector<std::string>{LoadString(StringId::kUpdateChecking),
                                               LoadString(StringId::kUpdateNoInformation)}));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].id, MessageId::kUpdateFileNotFound);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kWarning);
  EXPECT_EQ(ui_.Messages()[0].buttons, ButtonSet::kOk);
}

TEST_F(UpdateFileCheckTest, IncompatibleType) {
  ui_.Clear();
  // Version 02.00 is newer and the body is intact, so the type is the one reason left for the
  // refusal. The single message shows that no question about the version was asked.
  EXPECT_EQ(Check(Write("t.dat", Header("KBQ-V2", "0200") + kBody), {"KBQ-USB", "01.03.36"}),
            nullptr);
  EXPECT_EQ(status_.back(), LoadString(StringId::kUpdateNotValidUsb));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].id, MessageId::kIncompatibleFile);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kWarning);
}

TEST_F(UpdateFileCheckTest, VersionNotNewerAsksFirst) {
  // The file has the same version as the device, which already counts as not newer.
  const std::string path = Write("o.dat", Header("KBQ-V2", "010336") + kBody);
  {
    ui_.Clear();
    // Cancel ends the check with null and a status line of its own.
    ui_.QueueAnswers({MessageResult::kCancel});
    EXPECT_EQ(Check(path, {"KBQ-V2", "01.03.36"}), nullptr);
    EXPECT_EQ(status_.back(), LoadString(StringId::kUpdateCancelled));
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].id, MessageId::kVersionNotNewer);
    EXPECT_EQ(ui_.Messages()[0].tone, Tone::kQuestion);
    EXPECT_EQ(ui_.Messages()[0].buttons, ButtonSet::kOkCancel);
  }
  {
    ui_.Clear();
    // With OK the same file is loaded and returned, so the question is a warning the user may
    // override and not a refusal.
    ui_.QueueAnswers({MessageResult::kOk});
    auto file = Check(path, {"KBQ-V2", "01.03.36"});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->BlockCount(), 2);
    EXPECT_EQ(ui_.MessageIds(), MessageList{MessageId::kVersionNotNewer});
  }
}

TEST_F(UpdateFileCheckTest, DamagedBlocks) {
  ui_.Clear();
  // The bytes before the checksum add up to E2, so the right checksum is 1E, and 1F makes the
  // record invalid. Type and version are acceptable, so the fault first shows when the blocks are
  // loaded, and no question comes before the error.
  const std::string path = Write("d.dat", Header("KBQ-V2", "0200") + ":0300300002337A1F;block");
  EXPECT_EQ(Check(path, {"KBQ-V2", "01.03.36"}), nullptr);
  EXPECT_EQ(status_.back(), LoadString(StringId::kUpdateNotValidPc));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].id, MessageId::kUpdateFileDamaged);
  EXPECT_EQ(ui_.Messages()[0].tone, Tone::kError);
}

// The file comes back open with its blocks in memory, so the caller need not load it again.
// Success adds no status line after the "checking" one and shows no message.
TEST_F(UpdateFileCheckTest, NewerFileIsHandedOverLoaded) {
  ui_.Clear();
  auto file = Check(Write("n.dat", Header("KBQ-USB", "010400") + kBody), {"KBQ-USB", "01.03.36"});
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(file->BlockCount(), 2);
  EXPECT_EQ(file->TotalLength(), 14u);
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(status_, std::vector<std::string>{LoadString(StringId::kUpdateChecking)});
}

// Each message of the check needs both a text and an explanation. The two literal comparisons also
// catch changed wording, which a test for empty strings would miss.
TEST(UpdateTexts, ExplanationsOfTheCheckMessages) {
  for (MessageId id : {MessageId::kVersionNotNewer, MessageId::kUpdateFileNotFound,
                       MessageId::kUpdateFileDamaged, MessageId::kIncompatibleFile}) {
    EXPECT_FALSE(LoadString(id).empty()) << ToInt(id);
    EXPECT_FALSE(LoadExplanation(id).empty()) << ToInt(id);
  }
  // The update page's texts are the fixed ones, whatever else the table holds.
  EXPECT_EQ(LoadExplanation(MessageId::kUpdateFileNotFound),
            "Compruebe si existe el archivo de actualización indicado. En caso contrario, deberá "
            "primero descargarlo del servidor.");
  EXPECT_EQ(LoadString(StringId::kUpdateFileVersion),
            "Este es un archivo de actualización.\nversión Veltro Lumo: ");
}

}  // namespace
}  // namespace lumo
