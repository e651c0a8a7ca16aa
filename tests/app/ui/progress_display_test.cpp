/*
 * Checks the life of the progress window behind QtUiServices::ShowProgress: creation, reuse,
 * closing and ending by Escape. Each test drives the window through ShowProgress and holds it in a
 * QPointer, which turns null once the widget is destroyed, so a reused window can be told from a
 * replaced or deleted one. Where Escape ends the window, the test runs the event loop until the
 * deletion has happened.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>

#include "app/ui/progress_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "platform/clock.h"
#include "tests/app/ui/qt_test_environment.h"
#include "ui_port/message_codes.h"

namespace lumo {
namespace {

class ProgressDisplayTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so clock_ must stay declared before scope_, which is
  // given it; destruction runs in reverse.
  ProgressDisplayTest() : clock_(50), scope_(clock_) {}
  ScaledClock clock_;
  ScopedClock scope_;
  QtUiServices services_;
};

TEST_F(ProgressDisplayTest, LaterCallsReuseTheWindowAndOnlyChangeTextAndBar) {
  services_.ShowProgress(ProgressTextId::kSearchingDevice, 20);
  QPointer<CProgressDlg> first = services_.ProgressWindow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), Text(StringId::kProgramTitle));
  EXPECT_EQ(first->CurrentText(), Text(ProgressTextId::kSearchingDevice));
  EXPECT_EQ(first->CurrentPercent(), 20);
  EXPECT_FALSE(first->windowFlags() & Qt::WindowCloseButtonHint);

  services_.ShowProgress(ProgressTextId::kIdentifyingDevice, 70);
  EXPECT_EQ(services_.ProgressWindow(), first.data());
  EXPECT_EQ(first->CurrentText(), Text(ProgressTextId::kIdentifyingDevice));
  EXPECT_EQ(first->CurrentPercent(), 70);
}

TEST_F(ProgressDisplayTest, CloseShowsTheFullBarWaits500msAndDestroysTheWindow) {
  services_.ShowProgress(ProgressTextId::kLoadingStatusReport, 10);
  QPointer<CProgressDlg> window = services_.ProgressWindow();
  // The wait is measured on GetClock(), not on a wall clock, so the 500 ms count in that clock's
  // time.
  auto start = GetClock().Now();
  services_.ShowProgress(kProgressClose, 100);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(GetClock().Now() - start);
  EXPECT_GE(took.count(), 500);
  // No ProcessUntil here: the window must already be gone when ShowProgress returns.
  EXPECT_FALSE(window);
  EXPECT_EQ(services_.ProgressWindow(), nullptr);

  services_.ShowProgress(kProgressClose, 100);  // no window: nothing happens
  EXPECT_EQ(services_.ProgressWindow(), nullptr);
}

TEST_F(ProgressDisplayTest, EscapeEndsTheWindowAndTheNextCallCreatesANewOne) {
  services_.ShowProgress(ProgressTextId::kSearchingDevice, 20);
  QPointer<CProgressDlg> window = services_.ProgressWindow();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window.data(), &escape);
  // sendEvent delivers the key before it returns, but the widget may be deleted only on a later
  // pass of the event loop.
  ASSERT_TRUE(test::ProcessUntil([&] { return window.isNull(); }));
  EXPECT_EQ(services_.ProgressWindow(), nullptr);
  services_.ShowProgress(ProgressTextId::kIdentifyingDevice, 70);
  ASSERT_NE(services_.ProgressWindow(), nullptr);
  EXPECT_EQ(services_.ProgressWindow()->CurrentPercent(), 70);
}

// The next call can come before the ended window is deleted (the UI thread is
// still busy): it gets a window of its own that stays.
TEST_F(ProgressDisplayTest, ACallRightAfterEscapeDoesNotReuseTheEndedWindow) {
  services_.ShowProgress(ProgressTextId::kSearchingDevice, 20);
  QPointer<CProgressDlg> ended = services_.ProgressWindow();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(ended.data(), &escape);
  services_.ShowProgress(ProgressTextId::kIdentifyingDevice, 70);
  QPointer<CProgressDlg> next = services_.ProgressWindow();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, ended);
  // Waiting for the old window's deletion first lets the checks below prove that it leaves the new
  // window alive, visible and unchanged.
  ASSERT_TRUE(test::ProcessUntil([&] { return ended.isNull(); }));
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->CurrentText(), Text(ProgressTextId::kIdentifyingDevice));
}

}  // namespace
}  // namespace lumo
