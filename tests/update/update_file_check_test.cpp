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

constexpr char kBody[] = ":0300300002337A1E\r\n;block\r\n:0300300002337A1E\r\n";

class UpdateFileCheckTest : public test::UpdateFileFolder {
 protected:
  std::unique_ptr<CUpdateFile> Check(const std::string& path, const ConnectedDevice& device) {
    status_.clear();
    return CheckUpdateFile(path, device,
                           [this](const std::string& text) { status_.push_back(text); });
  }

  std::vector<std::string> status_;
};

struct EvaluationCase {
  const char* name;
  std::string bytes;  // empty: no file
  ConnectedDevice device;
  std::string expected;
};

TEST_F(UpdateFileCheckTest, EvaluationTexts) {
  const auto text = [](int id) { return LoadString(id); };
  const EvaluationCase cases[] = {
      {"no file", "", {"KBQ-V2", "01.03.36"}, text(22061)},
      {"USB, newer",
       Header("KBQ-USB", "010400") + kBody,
       {"KBQ-USB", "01.03.36"},
       text(22222) + "01.04.00." + text(22064)},
      {"PC, equal",
       Header("KBQ-V2", "010336"),
       {"KBQ-V2", "01.03.36"},
       text(22223) + "01.03.36." + text(22065)},
      {"PC, older",
       Header("KBQ-V2", "0102"),
       {"KBQ-V2", "01.03.36"},
       text(22223) + "01.02." + text(22065)},
      {"other type",
       Header("KBQ-X", "0200"),
       {"KBQ-X", "01.03.36"},
       text(22063) + "02.00." + text(22064)},
      {"wrong type for USB", Header("KBQ-V2", "0200"), {"KBQ-USB", "01.03.36"}, text(22224)},
      {"wrong type for PC", Header("KBQ-USB", "0200"), {"KBQ-V2", "01.03.36"}, text(22225)},
      {"wrong type for another", Header("KBQ-V2", "0200"), {"PTT_NL", "01.03.36"}, text(22062)},
      {"no header", "garbage without semicolon", {"KBQ-V2", "01.03.36"}, text(22225)},
  };
  for (int id : {22061, 22062, 22063, 22064, 22065, 22222, 22223, 22224, 22225}) {
    ASSERT_FALSE(text(id).empty()) << id;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.bytes.empty() ? PathOf("missing.dat") : Write("e.dat", c.bytes);
    EXPECT_EQ(EvaluateUpdateFile(path, c.device), c.expected);
  }
}

TEST_F(UpdateFileCheckTest, MissingFile) {
  test::RecordingUi ui;
  EXPECT_EQ(Check(PathOf("missing.dat"), {"KBQ-V2", "01.03.36"}), nullptr);
  EXPECT_EQ(status_, (std::vector<std::string>{LoadString(22066), LoadString(22061)}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].id, 10400);
  EXPECT_EQ(ui.Messages()[0].tone, kToneWarning);
  EXPECT_EQ(ui.Messages()[0].buttons, kButtonsOk);
}

TEST_F(UpdateFileCheckTest, IncompatibleType) {
  test::RecordingUi ui;
  EXPECT_EQ(Check(Write("t.dat", Header("KBQ-V2", "0200") + kBody), {"KBQ-USB", "01.03.36"}),
            nullptr);
  EXPECT_EQ(status_.back(), LoadString(22224));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].id, 10406);
  EXPECT_EQ(ui.Messages()[0].tone, kToneWarning);
}

TEST_F(UpdateFileCheckTest, VersionNotNewerAsksFirst) {
  const std::string path = Write("o.dat", Header("KBQ-V2", "010336") + kBody);
  {
    test::RecordingUi ui;
    ui.QueueAnswers({kResultCancel});
    EXPECT_EQ(Check(path, {"KBQ-V2", "01.03.36"}), nullptr);
    EXPECT_EQ(status_.back(), LoadString(22075));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].id, 10054);
    EXPECT_EQ(ui.Messages()[0].tone, kToneQuestion);
    EXPECT_EQ(ui.Messages()[0].buttons, kButtonsOkCancel);
  }
  {
    test::RecordingUi ui;
    ui.QueueAnswers({kResultOk});
    auto file = Check(path, {"KBQ-V2", "01.03.36"});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->BlockCount(), 2);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{10054});
  }
}

TEST_F(UpdateFileCheckTest, DamagedBlocks) {
  test::RecordingUi ui;
  const std::string path = Write("d.dat", Header("KBQ-V2", "0200") + ":0300300002337A1F;block");
  EXPECT_EQ(Check(path, {"KBQ-V2", "01.03.36"}), nullptr);
  EXPECT_EQ(status_.back(), LoadString(22225));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].id, 10401);
  EXPECT_EQ(ui.Messages()[0].tone, kToneError);
}

TEST_F(UpdateFileCheckTest, NewerFileIsHandedOverLoaded) {
  test::RecordingUi ui;
  auto file = Check(Write("n.dat", Header("KBQ-USB", "010400") + kBody), {"KBQ-USB", "01.03.36"});
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(file->BlockCount(), 2);
  EXPECT_EQ(file->TotalLength(), 14u);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(status_, std::vector<std::string>{LoadString(22066)});
}

TEST(UpdateTexts, ExplanationsOfTheCheckMessages) {
  for (int id : {10054, 10400, 10401, 10406}) {
    EXPECT_FALSE(LoadString(id).empty()) << id;
    EXPECT_FALSE(LoadString(id + 1000).empty()) << id + 1000;
  }
  // The update page's texts are the fixed ones, whatever else the table holds.
  EXPECT_EQ(LoadString(11400),
            "Compruebe si existe el archivo de actualización indicado. En caso contrario, deberá "
            "primero descargarlo del servidor.");
  EXPECT_EQ(LoadString(22063), "Este es un archivo de actualización.\nversión Veltro Lumo: ");
}

}  // namespace
}  // namespace lumo
