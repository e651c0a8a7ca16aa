#include "app/ui/message_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <thread>
#include <vector>

#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/id_printers.h"
#include "ui_port/message_codes.h"

namespace lumo {
namespace {

struct ButtonRow {
  int id;
  QString caption;  // empty: hidden
  MessageResult result;
};

struct SetCase {
  ButtonSet buttons;
  ButtonRow rows[3];
};

const SetCase kSets[] = {
    {ButtonSet::kOk,
     {{1703, "", MessageResult::kOk},
      {1704, "", MessageResult::kOk},
      {1705, "Conforme", MessageResult::kOk}}},
    {ButtonSet::kOkCancel,
     {{1703, "", MessageResult::kOk},
      {1704, "Conforme", MessageResult::kOk},
      {1705, "Interrupción", MessageResult::kCancel}}},
    {ButtonSet::kYesNo,
     {{1703, "", MessageResult::kOk},
      {1704, "&Sí", MessageResult::kYes},
      {1705, "&No", MessageResult::kNo}}},
    {ButtonSet::kRetryCancel,
     {{1703, "", MessageResult::kOk},
      {1704, "&Reintentar", MessageResult::kRetry},
      {1705, "Interrupción", MessageResult::kCancel}}},
};

TEST(MessageDialog, ButtonSetsShowTheirCaptionsAndGiveTheirResults) {
  for (const auto& set : kSets) {
    for (const auto& row : set.rows) {
      CMessageDlg dialog(MessageId::kDeleteChargeList, Tone::kQuestion, set.buttons);
      QPushButton* button = dialog.Button(row.id);
      ASSERT_NE(button, nullptr);
      if (row.caption.isEmpty()) {
        EXPECT_TRUE(button->isHidden()) << row.id;
        continue;
      }
      EXPECT_FALSE(button->isHidden()) << row.id;
      EXPECT_EQ(button->text(), row.caption);
      test::Soon([button] { button->click(); });
      EXPECT_EQ(static_cast<MessageResult>(dialog.exec()), row.result) << row.id;
    }
  }
}

TEST(MessageDialog, CloseBoxGivesCancelInEverySet) {
  for (ButtonSet buttons :
       {ButtonSet::kOk, ButtonSet::kOkCancel, ButtonSet::kYesNo, ButtonSet::kRetryCancel}) {
    CMessageDlg dialog(MessageId::kSearchAgain, Tone::kQuestion, buttons);
    test::Soon([&dialog] { dialog.close(); });
    EXPECT_EQ(static_cast<MessageResult>(dialog.exec()), MessageResult::kCancel);
  }
}

TEST(MessageDialog, TextsComeFromTheIdAndTheExplanationFromIdPlus1000) {
  CMessageDlg dialog(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk);
  EXPECT_EQ(dialog.windowTitle(), "Información de usuario del Veltro Lumo");
  EXPECT_EQ(dialog.ShortText(), "Equipo telefónico no encontrado.");
  auto* explanation = dialog.findChild<QLabel*>("1702");
  ASSERT_NE(explanation, nullptr);
  EXPECT_EQ(explanation->text(), ExplanationText(MessageId::kDeviceNotFound));
  EXPECT_FALSE(explanation->text().isEmpty());

  CMessageDlg given(QStringLiteral("Texto"), QStringLiteral("Detalle"), Tone::kSuccess,
                    ButtonSet::kOk);
  EXPECT_EQ(given.ShortText(), "Texto");
  EXPECT_EQ(given.findChild<QLabel*>("1702")->text(), "Detalle");

  CMessageDlg missing(MessageId{12345}, Tone::kNote, ButtonSet::kOk);  // no text: nothing painted
  EXPECT_TRUE(missing.ShortText().isEmpty());
  missing.grab();
}

// An explanation longer than its box scrolls instead of being cut off.
TEST(MessageDialog, ALongExplanationScrollsInItsBox) {
  QString longText;
  for (int i = 0; i < 12; ++i)
    longText += ExplanationText(MessageId::kDeviceNotFound) + QStringLiteral("\n");
  struct Case {
    QString explanation;
    bool scrolls;
  } cases[] = {{ExplanationText(MessageId::kDeviceNotFound), false}, {longText, true}};
  for (const auto& c : cases) {
    CMessageDlg dialog(QStringLiteral("Texto"), c.explanation, Tone::kError, ButtonSet::kOk);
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
  MessageList shown;
  services.SetMessageHook([&](CMessageDlg& dialog) {
    shown.push_back(dialog.Message());
    return MessageResult::kOk;
  });
  bool waiting = true;
  services.SetHoldWhile([&] { return waiting; });
  std::thread other([&] {
    EXPECT_EQ(services.ShowMessage(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk),
              MessageResult::kOk);
  });
  other.join();
  EXPECT_FALSE(test::ProcessUntil([&] { return !shown.empty(); }, 300));
  waiting = false;
  ASSERT_TRUE(test::ProcessUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, MessageList{MessageId::kDeviceNotFound});
}

TEST(MessageDialog, ToneColours) {
  struct Row {
    Tone tone;
    QColor colour;
  } rows[] = {{Tone::kSuccess, QColor(34, 153, 34)}, {Tone::kError, QColor(153, 34, 34)},
              {Tone::kWarning, QColor(153, 34, 34)}, {Tone::kInformation, QColor(34, 34, 153)},
              {Tone::kNote, QColor(34, 153, 34)},    {Tone::kQuestion, QColor(0, 187, 187)},
              {Tone{40}, QColor(68, 68, 68)},        {Tone{0}, QColor(68, 68, 68)}};
  for (const auto& r : rows) {
    EXPECT_EQ(CMessageDlg::ToneColour(r.tone), r.colour) << static_cast<int>(r.tone);
  }
}

}  // namespace
}  // namespace lumo
