#include "app/ui/message_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <thread>
#include <vector>

#include "app/message_codes.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "tests/app/ui/qt_test_environment.h"

namespace lumo {
namespace {

struct ButtonRow {
  int id;
  QString caption;  // empty: hidden
  int result;
};

struct SetCase {
  int buttons;
  ButtonRow rows[3];
};

const SetCase kSets[] = {
    {kButtonsOk, {{1703, "", 0}, {1704, "", 0}, {1705, "Conforme", kResultOk}}},
    {kButtonsOkCancel,
     {{1703, "", 0}, {1704, "Conforme", kResultOk}, {1705, "Interrupción", kResultCancel}}},
    {kButtonsYesNo, {{1703, "", 0}, {1704, "&Sí", kResultYes}, {1705, "&No", kResultNo}}},
};

TEST(MessageDialog, ButtonSetsShowTheirCaptionsAndGiveTheirResults) {
  for (const auto& set : kSets) {
    for (const auto& row : set.rows) {
      CMessageDlg dialog(10059, kToneQuestion, set.buttons);
      QPushButton* button = dialog.Button(row.id);
      ASSERT_NE(button, nullptr);
      if (row.caption.isEmpty()) {
        EXPECT_TRUE(button->isHidden()) << set.buttons << " " << row.id;
        continue;
      }
      EXPECT_FALSE(button->isHidden()) << set.buttons << " " << row.id;
      EXPECT_EQ(button->text(), row.caption);
      test::Soon([button] { button->click(); });
      EXPECT_EQ(dialog.exec(), row.result) << set.buttons << " " << row.id;
    }
  }
}

TEST(MessageDialog, CloseBoxGivesCancelInEverySet) {
  for (int buttons : {kButtonsOk, kButtonsOkCancel, kButtonsYesNo}) {
    CMessageDlg dialog(10003, kToneQuestion, buttons);
    test::Soon([&dialog] { dialog.close(); });
    EXPECT_EQ(dialog.exec(), kResultCancel) << buttons;
  }
}

TEST(MessageDialog, TextsComeFromTheIdAndTheExplanationFromIdPlus1000) {
  CMessageDlg dialog(10903, kToneError, kButtonsOk);
  EXPECT_EQ(dialog.windowTitle(), "Información de usuario del Veltro Lumo");
  EXPECT_EQ(dialog.ShortText(), "Equipo telefónico no encontrado.");
  auto* explanation = dialog.findChild<QLabel*>("1702");
  ASSERT_NE(explanation, nullptr);
  EXPECT_EQ(explanation->text(), Text(11903));
  EXPECT_FALSE(explanation->text().isEmpty());

  CMessageDlg given(QStringLiteral("Texto"), QStringLiteral("Detalle"), kToneSuccess, kButtonsOk);
  EXPECT_EQ(given.ShortText(), "Texto");
  EXPECT_EQ(given.findChild<QLabel*>("1702")->text(), "Detalle");

  CMessageDlg missing(12345, kToneNote, kButtonsOk);  // no text: nothing painted, no crash
  EXPECT_TRUE(missing.ShortText().isEmpty());
  missing.grab();
}

// An explanation longer than its box scrolls instead of being cut off.
TEST(MessageDialog, ALongExplanationScrollsInItsBox) {
  QString longText;
  for (int i = 0; i < 12; ++i) longText += Text(11903) + QStringLiteral("\n");
  struct Case {
    QString explanation;
    bool scrolls;
  } cases[] = {{Text(11903), false}, {longText, true}};
  for (const auto& c : cases) {
    CMessageDlg dialog(QStringLiteral("Texto"), c.explanation, kToneError, kButtonsOk);
    dialog.show();
    QCoreApplication::processEvents();
    auto* explanation = dialog.findChild<QLabel*>("1702");
    ASSERT_NE(explanation, nullptr);
    auto* box = qobject_cast<QScrollArea*>(explanation->parentWidget()->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, c.scrolls);
    // The whole text has room in the label: nothing is cut.
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    EXPECT_EQ(explanation->text(), c.explanation);
  }
}

// A message from another thread waits while the user interface thread is
// inside a wait for the telephone system, then shows.
TEST(MessageDialog, AMessageFromAnotherThreadIsHeldWhileTheUiThreadWaits) {
  QtUiServices services;
  std::vector<int> shown;
  services.SetMessageHook([&](CMessageDlg& dialog) {
    shown.push_back(dialog.StringId());
    return kResultOk;
  });
  bool waiting = true;
  services.SetHoldWhile([&] { return waiting; });
  std::thread other([&] { EXPECT_EQ(services.ShowMessage(10903, kToneError, kButtonsOk), 0); });
  other.join();
  EXPECT_FALSE(test::ProcessUntil([&] { return !shown.empty(); }, 300));
  waiting = false;
  ASSERT_TRUE(test::ProcessUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, std::vector<int>{10903});
}

TEST(MessageDialog, ToneColours) {
  struct Row {
    int tone;
    QColor colour;
  } rows[] = {{37, QColor(34, 153, 34)}, {38, QColor(153, 34, 34)}, {39, QColor(153, 34, 34)},
              {41, QColor(34, 34, 153)}, {42, QColor(34, 153, 34)}, {43, QColor(0, 187, 187)},
              {40, QColor(68, 68, 68)},  {0, QColor(68, 68, 68)}};
  for (const auto& r : rows) EXPECT_EQ(CMessageDlg::ToneColour(r.tone), r.colour) << r.tone;
}

}  // namespace
}  // namespace lumo
