/*
 * Drives CMessageDlg objects and compares their captions, results, texts, sizes and colours with
 * expected values. Because exec() blocks until the dialog ends, a test that needs an answer first
 * queues the click, close or key with test::Soon, then calls exec() and casts its int to
 * MessageResult. Layout and text checks need no answer and read the widgets directly, finding them
 * by the numeric ids the dialog gives them. The threading test goes through QtUiServices instead,
 * where a hook records each message and supplies the answer.
 */
#include "app/ui/message_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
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
  // Not compared for a hidden button: the loop moves on before exec(), so kOk in those rows is
  // only a filler.
  MessageResult result;
};

struct SetCase {
  ButtonSet buttons;
  ButtonRow rows[3];
};

// Answers fill the row from the right: a lone answer sits on 1705, a pair on 1704 and 1705, and
// 1703 stays hidden in all four sets.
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
      // Each row needs its own dialog because the click ends it: twelve are built and seven of
      // them are run.
      CMessageDlg dialog(MessageId::kDeleteChargeList, Tone::kQuestion, set.buttons);
      QPushButton* button = dialog.Button(row.id);
      ASSERT_NE(button, nullptr);
      if (row.caption.isEmpty()) {
        // isHidden() reads the button's own hide flag, so it works before the dialog is shown;
        // isVisible() would be false for every button here.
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
    // Sets without a cancel answer, kOk and kYesNo, must report kCancel here too.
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
  // The comparison above would also pass if both texts were empty, so this check gives it its
  // meaning.
  EXPECT_FALSE(explanation->text().isEmpty());

  CMessageDlg given(QStringLiteral("Texto"), QStringLiteral("Detalle"), Tone::kSuccess,
                    ButtonSet::kOk);
  EXPECT_EQ(given.ShortText(), "Texto");
  EXPECT_EQ(given.findChild<QLabel*>("1702")->text(), "Detalle");

  CMessageDlg missing(MessageId{12345}, Tone::kNote, ButtonSet::kOk);  // no text: nothing painted
  EXPECT_TRUE(missing.ShortText().isEmpty());
  // grab() renders the dialog into a pixmap, which runs the paint code with the empty text without
  // showing a window.
  missing.grab();
}

// One rule for every explanation: the box (and the dialog) grows until the
// text fits, so the message at start with the port's cause added reads
// without a scroll bar as the plain one does; only a text longer than four
// boxes scrolls. Nothing is cut off, and the buttons stay below the box.
TEST(MessageDialog, TheExplanationBoxGrowsToItsTextAndOnlyAVeryLongOneScrolls) {
  const QString plain = ExplanationText(MessageId::kDeviceNotFound);
  const QString withCause =
      plain + QStringLiteral("\n\n") +
      QStringLiteral(
          "COM2 (/dev/ttyS1): el puerto no existe o no puede abrirse (No such file or "
          "directory).");
  QString longText;
  for (int i = 0; i < 12; ++i) longText += plain + QStringLiteral("\n");
  struct Case {
    QString explanation;
    bool scrolls;
  } cases[] = {{plain, false}, {withCause, false}, {longText, true}};
  // The cases run from the shortest text to the longest, so each height is a lower bound for the
  // next; 0 lets the first one pass.
  int lastHeight = 0;
  for (const auto& c : cases) {
    CMessageDlg dialog(Text(MessageId::kDeviceNotFound), c.explanation, Tone::kError,
                       ButtonSet::kOk);
    dialog.show();
    // Lets pending layout and resize events arrive before anything is measured.
    QCoreApplication::processEvents();
    auto* explanation = dialog.findChild<QLabel*>("1702");
    ASSERT_NE(explanation, nullptr);
    // A scroll area puts its widget inside a viewport, so the area itself is the label's
    // grandparent.
    auto* box = qobject_cast<QScrollArea*>(explanation->parentWidget()->parentWidget());
    ASSERT_NE(box, nullptr);
    // The bar's maximum is 0 when the whole text fits, so a positive value means there is
    // something to scroll.
    EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, c.scrolls) << ToStd(c.explanation);
    // heightForWidth() is the height the wrapped text needs at the label's actual width; a lower
    // label would cut lines off.
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    EXPECT_EQ(explanation->text(), c.explanation);
    EXPECT_GT(dialog.Button(1705)->y(), box->geometry().bottom());
    EXPECT_GE(dialog.height(), lastHeight) << "a longer text, a taller dialog";
    lastHeight = dialog.height();
  }
}

// Enter presses the focused answer, and the set's first answer while the
// focus is on none; Escape cancels. Keys go to the real dialog in its loop.
TEST(MessageDialog, EnterPressesTheFocusedOrTheFirstAnswer) {
  struct Case {
    ButtonSet set;
    // The focus wraps round: in kYesNo, 0 tabs leave it on Yes, 1 moves it to No and 2 bring it
    // back to Yes.
    int tabs;  // Tab presses before Enter
    Qt::Key key;
    MessageResult result;
  } cases[] = {
      {ButtonSet::kOk, 0, Qt::Key_Return, MessageResult::kOk},
      {ButtonSet::kOkCancel, 0, Qt::Key_Return, MessageResult::kOk},
      {ButtonSet::kOkCancel, 1, Qt::Key_Enter, MessageResult::kCancel},
      {ButtonSet::kYesNo, 0, Qt::Key_Enter, MessageResult::kYes},
      {ButtonSet::kYesNo, 1, Qt::Key_Return, MessageResult::kNo},
      {ButtonSet::kYesNo, 2, Qt::Key_Return, MessageResult::kYes},
      {ButtonSet::kYesNo, 0, Qt::Key_Escape, MessageResult::kCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.set) << " tabs " << c.tabs);
    CMessageDlg dialog(MessageId::kSearchAgain, Tone::kQuestion, c.set);
    QPushButton* first = dialog.Button(c.set == ButtonSet::kOk ? 1705 : 1704);
    EXPECT_TRUE(first->isDefault());
    // The delayed done() below can fire after this dialog is destroyed, perhaps in a later case's
    // loop; the QPointer is null by then and the call is skipped.
    QPointer<CMessageDlg> open(&dialog);
    test::Soon([&c, open] {
      // focusWidget() is read again for every key because each Tab moves the focus.
      for (int i = 0; i < c.tabs; ++i) QTest::keyClick(open->focusWidget(), Qt::Key_Tab);
      QTest::keyClick(open->focusWidget(), c.key);
      // A key that did nothing leaves the dialog open: end the case.
      test::Soon(
          [open] {
            if (open) open->done(-1);
          },
          200);
    });
    EXPECT_EQ(static_cast<MessageResult>(dialog.exec()), c.result);
  }
  // With the focus on none of the answers, Enter still presses the first.
  CMessageDlg dialog(MessageId::kSearchAgain, Tone::kQuestion, ButtonSet::kYesNo);
  QPointer<CMessageDlg> open(&dialog);
  test::Soon([open] {
    // Takes the focus off the buttons, and the key then goes to the dialog itself.
    open->setFocus();
    QTest::keyClick(open.data(), Qt::Key_Return);
    test::Soon(
        [open] {
          if (open) open->done(-1);
        },
        200);
  });
  EXPECT_EQ(static_cast<MessageResult>(dialog.exec()), MessageResult::kYes);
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
  // The join succeeds before this thread has processed any event, so ShowMessage must return to
  // another thread without waiting for the hook. It also means shown is read only after that
  // thread has ended.
  other.join();
  // Expected to run into its time limit: events are processed all the while, yet the held message
  // must not appear.
  EXPECT_FALSE(test::ProcessUntil([&] { return !shown.empty(); }, 300));
  waiting = false;
  // Nothing announces that the flag has changed, so the held message has to come up through event
  // processing alone.
  ASSERT_TRUE(test::ProcessUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, MessageList{MessageId::kDeviceNotFound});
}

// Tones share colours: kWarning has the red of kError, and kNote the green of kSuccess. The bare
// values 40 and 0 must give the grey (68, 68, 68).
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
