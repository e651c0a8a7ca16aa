#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/call_event_handler.h"
#include "app/event_pump_clock.h"
#include "app/ui/help_window.h"
#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"
#include "app/ui/message_dialog.h"
#include "app/ui/orderly_end.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_translation.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/simulator_menu.h"
#include "app/ui/status_bar.h"
#include "app/ui/window_event_poster.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/main_window_fixture.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/id_printers.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The main window against the simulated telephone system (COM2). Messages
// are answered by the hook: "no" to the search's retry question, OK otherwise.
class MainWindowTest : public test::MainWindowFixture {
 protected:
  MessageResult Answer(CMessageDlg& dialog) override {
    // A message shown with its texts (kDeviceNotFound with the port's detail)
    // counts by its short text.
    std::optional<MessageId> id = dialog.Message();
    if (!id && dialog.ShortText() == Text(MessageId::kDeviceNotFound)) {
      id = MessageId::kDeviceNotFound;
    }
    messages_.push_back(id);
    explanations_.push_back(dialog.findChild<QLabel*>("1702")->text());
    return id == MessageId::kSearchAgain ? MessageResult::kNo : MessageResult::kOk;
  }

  // Flags and ActiveSlot as the registry holds them at start.
  void OpenWindow(unsigned flags = 0, unsigned activeSlot = 0,
                  std::function<void(CSettings&)> adjust = {},
                  std::function<void(CMainDlg&)> beforeInit = {}) {
    ShowWindow(
        [flags, activeSlot, adjust](CSettings& settings) {
          settings.Flags = flags;
          settings.ActiveSlot = activeSlot;
          if (adjust) adjust(settings);
        },
        beforeInit);
    QCoreApplication::processEvents();
  }

  MessageList Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void Hover(QWidget* control) {
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(control, &help);
  }
  std::vector<StatusEntry> ReportLines() { return window_->Objects().StatusReport().Snapshot(); }

  MessageList messages_;
  QStringList explanations_;
};

TEST_F(MainWindowTest, WithoutADeviceTheStartReports10903AndTheWindowStaysUsable) {
  OpenWindow();
  EXPECT_EQ(Messages(), (MessageList{MessageId::kSearchAgain, MessageId::kDeviceNotFound}));
  // The explanation names why the configured port gave nothing.
  EXPECT_TRUE(explanations_.back().startsWith(ExplanationText(MessageId::kDeviceNotFound)));
  EXPECT_TRUE(explanations_.back().contains(QStringLiteral("COM2"))) << ToStd(explanations_.back());
  EXPECT_EQ(dialogs_.ProgressWindow(), nullptr);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle(), Text(StringId::kProgramTitle));
  auto lines = ReportLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, ToStd(Text(StringId::kWelcomeLine)));
  EXPECT_TRUE(window_->Control<QTreeView>(ControlId::kAddressList)->isEnabled());
  EXPECT_TRUE(window_->Control<QPushButton>(ControlId::kNewAddress)->isEnabled());
  EXPECT_EQ(StatusText(), Text(StringId::kStatusBarReady));
  EXPECT_TRUE(window_->Control<QPushButton>(ControlId::kDial)->hasFocus() ||
              QApplication::focusWidget() == nullptr);
}

TEST_F(MainWindowTest, StartWithTheDeviceLightsTheLampsAndReportsItsCalls) {
  StartDevice();
  OpenWindow();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(window_->Objects().Settings().Version, "01.03.36");
  ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(0) == 15; }));  // free
  device_->RingExtension(1, "0301234567");
  ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(1) == 14; }));  // ringing
  ASSERT_TRUE(test::ProcessUntil([&] { return ReportLines().size() >= 2; }));
}

TEST_F(MainWindowTest, DialCommandsSendTheirDialStringsForTheActiveExtension) {
  sim::SimOptions options;
  options.type = "PTT_NL";
  options.answerDelay = std::chrono::milliseconds(-1);
  StartDevice(options);
  OpenWindow(0, /*activeSlot*/ 2);
  EXPECT_EQ(window_->ActiveExtension(), 2);
  auto* field = window_->Control<QLineEdit>(ControlId::kNumberField);
  field->setText(QStringLiteral("030 1234-5"));
  window_->Control<QPushButton>(ControlId::kDial)->click();
  EXPECT_EQ(field->selectedText(), field->text()) << "the next number replaces it";
  window_->Control<QPushButton>(ControlId::kHangUp)->click();
  EXPECT_TRUE(field->text().isEmpty());
  window_->Control<QPushButton>(ControlId::kInternalCall2)
      ->click();                                                // internal call to extension 2
  window_->Control<QPushButton>(ControlId::kCallAll)->click();  // group call: "6" on this device
  window_->Control<QPushButton>(ControlId::kInternalCall3)->click();  // its own extension: refused
  ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() >= 3; }));
  EXPECT_EQ(Dialled(), (std::vector<std::string>{"003012345", "2", "6"}));
  // The device may answer a dial with "busy" while the earlier call winds
  // down; the refusal of the own extension is the program's own.
  auto messages = Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), MessageId::kOwnExtension), 1);

  field->clear();
  window_->Control<QPushButton>(ControlId::kDial)->click();  // nothing to dial
  EXPECT_EQ(Messages().back(), MessageId::kNoNumber);
}

// A call that ends (or an extension unplugged) while a second caller waits:
// the lamp ends free (or empty and disabled), not "busy" from the withdrawn
// call waiting.
TEST_F(MainWindowTest, TheLampFollowsACallThatEndsWhileAnotherWaits) {
  StartDevice();
  OpenWindow();
  enum class End { kHangUp, kEndCall, kUnplug };
  struct Case {
    End end;
    int lamp;
  };
  for (Case c : {Case{End::kHangUp, 15}, Case{End::kEndCall, 15}, Case{End::kUnplug, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.end));
    device_->RingExtension(1, "0301234567");
    device_->Answer(1);
    device_->CallWaiting(1, "0409876543");
    ASSERT_TRUE(test::ProcessUntil([&] { return device_->CallWaitingActive(1); }));
    ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(1) == 14; }));  // waiting blinks
    if (c.end == End::kHangUp) device_->HangUp(1);
    if (c.end == End::kEndCall) device_->EndCall(1, 3, 95, "0301234567");
    if (c.end == End::kUnplug) device_->SetPresent(1, false);
    ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(1) == c.lamp; }, 5000));
    test::ProcessUntil([] { return false; }, 300);  // several passes of the lamp thread
    EXPECT_EQ(LampIcon(1), c.lamp);
    EXPECT_EQ(window_->Control(ControlId::kInternalCall2)->isEnabled(), c.end != End::kUnplug);
  }
}

TEST_F(MainWindowTest, AnExtensionReportedAbsentIsDisabledAndComesBack) {
  StartDevice();
  OpenWindow();
  ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(3) == 15; }));
  const ControlId controls[] = {ControlId::kInternalCall4, ControlId::kActiveExtension4,
                                ControlId::kExtensionNumber4};
  device_->SetPresent(3, false);
  ASSERT_TRUE(test::ProcessUntil(
      [&] { return !window_->Control(ControlId::kInternalCall4)->isEnabled(); }));
  for (ControlId id : controls) EXPECT_FALSE(window_->Control(id)->isEnabled()) << ToInt(id);
  EXPECT_EQ(LampIcon(3), 0);
  device_->SetPresent(3, true);
  ASSERT_TRUE(
      test::ProcessUntil([&] { return window_->Control(ControlId::kInternalCall4)->isEnabled(); }));
  for (ControlId id : controls) EXPECT_TRUE(window_->Control(id)->isEnabled()) << ToInt(id);
}

TEST_F(MainWindowTest, TooltipsAndStatusBarHelpFollowTheFlag) {
  StartDevice();
  for (unsigned flags : {0x10u, 0u}) {
    SCOPED_TRACE(flags);
    OpenWindow(flags);
    auto* dial = window_->Control<QPushButton>(ControlId::kDial);
    Hover(dial);
    QWidget* settingsButton = window_->ToolBar()->findChild<QWidget*>("tool40000");
    ASSERT_NE(settingsButton, nullptr);
    if (flags) {
      EXPECT_EQ(QToolTip::text(), Text(StringId::kTipDial));
      EXPECT_EQ(StatusText(), Text(StringId::kStatusHelpDial));
      Hover(settingsButton);
      EXPECT_EQ(QToolTip::text(), Text(StringId::kToolTipSettings));
      EXPECT_EQ(StatusText(), Text(StringId::kToolStatusHelpSettings));
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(settingsButton, &leave);
      EXPECT_EQ(StatusText(), Text(StringId::kStatusBarReady));
    } else {
      EXPECT_TRUE(QToolTip::text().isEmpty());
      EXPECT_EQ(StatusText(), Text(StringId::kStatusBarReady));
      Hover(settingsButton);
      EXPECT_EQ(StatusText(), Text(StringId::kStatusBarReady));
    }
    QToolTip::hideText();
    window_.reset();
    messages_.clear();
  }
}

// A status report line too long for its column is read in full as the tip of
// its row; a line that fits keeps the list's own tip.
TEST_F(MainWindowTest, ARowCutOffByItsColumnShowsItsFullTextAsTheTip) {
  OpenWindow(0x10);
  const std::string longLine(200, 'x');
  window_->Objects().StatusReport().AddEntry("corta", -1);
  window_->Objects().StatusReport().AddEntry(longLine, -1);
  auto* view = window_->Control<QTreeView>(ControlId::kStatusReport);
  ASSERT_TRUE(test::ProcessUntil([&] { return view->model()->rowCount() == 3; }));
  struct Case {
    int row;
    QString tip;
  } cases[] = {{1, Text(StringId::kTipStatusReport)}, {2, QString::fromStdString(longLine)}};
  for (const auto& c : cases) {
    QRect cell = view->visualRect(view->model()->index(c.row, 0));
    ASSERT_TRUE(cell.isValid()) << c.row;
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), c.tip) << c.row;
    EXPECT_EQ(StatusText(), Text(StringId::kStatusHelpStatusReport));
    QToolTip::hideText();
  }
}

// Every topic of the help contents has its title and a page that loads.
TEST(HelpWindowContents, EveryTopicHasATitleAndAPage) {
  HelpWindow* help = HelpWindow::ShowContents();
  ASSERT_NE(help, nullptr);
  auto* topics = help->findChild<QListWidget*>();
  auto* page = help->findChild<QTextBrowser*>();
  ASSERT_TRUE(topics && page);
  ASSERT_EQ(topics->count(), 10);
  for (int row = 0; row < topics->count(); ++row) {
    topics->setCurrentRow(row);
    EXPECT_FALSE(topics->item(row)->text().isEmpty()) << row;
    EXPECT_FALSE(page->toPlainText().trimmed().isEmpty()) << ToStd(help->CurrentPage());
  }
  EXPECT_EQ(topics->item(0)->text(), Text(StringId::kHelpContents));
  delete help;
}

// The help opened from the running main window takes the user's clicks:
// the window that runs the program blocks no other window of its own.
TEST_F(MainWindowTest, TheHelpWindowTakesClicksWhileTheMainWindowRuns) {
  OpenWindow();
  window_->hide();  // shown anew by the modal run, as at the program's start
  bool helpClosedByClick = false;
  int result = window_->DoModal([&] {
    window_->OnCommand(CommandId::kHelpTopics);
    HelpWindow* help = HelpWindow::Instance();
    if (help && QTest::qWaitForWindowExposed(help)) {
      auto buttons = help->findChildren<QPushButton*>();
      if (buttons.size() == 1) {
        // Through the window, as the desktop delivers it (modality applies).
        QPoint centre = buttons.front()->mapTo(help, buttons.front()->rect().center());
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, centre);
      }
      QCoreApplication::processEvents();
      helpClosedByClick = HelpWindow::Instance() == nullptr || !help->isVisible();
    }
    delete HelpWindow::Instance();
    window_->OnCommand(CommandId::kExit);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(helpClosedByClick);
}

TEST_F(MainWindowTest, MenuHelpAndTheDisplayMenuCheckMark) {
  StartDevice();
  OpenWindow();
  QAction* clear = window_->Menu().Action(CommandId::kClearReport);
  QMenu* display = window_->Menu().DisplayMenu();
  emit display->hovered(clear);
  EXPECT_EQ(StatusText(), Text(StringId::kMenuHelpClearReport));
  emit display->aboutToShow();
  EXPECT_TRUE(window_->Menu().Action(CommandId::kStatusBar)->isChecked());
  emit display->aboutToHide();
  EXPECT_EQ(StatusText(), Text(StringId::kStatusBarReady));
  // The exchange with other address books is on.
  EXPECT_TRUE(window_->Menu().Action(CommandId::kImport)->isEnabled());
  EXPECT_TRUE(window_->Menu().Action(CommandId::kExport)->isEnabled());
}

TEST_F(MainWindowTest, StatusBarHidesAndShowsBy18Pixels) {
  StartDevice();
  OpenWindow();
  const QSize before = window_->size();
  window_->OnCommand(CommandId::kStatusBar);
  EXPECT_FALSE(window_->StatusBarVisible());
  EXPECT_EQ(window_->height(), before.height() - 18);
  EXPECT_EQ(window_->width(), before.width());
  window_->OnCommand(CommandId::kStatusBar);
  EXPECT_TRUE(window_->StatusBarVisible());
  EXPECT_EQ(window_->size(), before);
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindowButExitDoes) {
  StartDevice();
  OpenWindow();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window_.get(), &escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->isVisible());
  window_->Control<QRadioButton>(ControlId::kActiveExtension4)->setChecked(true);
  window_->OnCommand(CommandId::kExit);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->Objects().Settings().ActiveSlot, 3u);
}

TEST_F(MainWindowTest, ContextMenuOnlyOverTheAddressList) {
  StartDevice();
  OpenWindow();
  auto* addresses = window_->Control<QTreeView>(ControlId::kAddressList);
  auto* report = window_->Control<QTreeView>(ControlId::kStatusReport);
  EXPECT_EQ(report->contextMenuPolicy(), Qt::NoContextMenu);
  emit addresses->customContextMenuRequested(QPoint(5, 5));
  QMenu* menu = window_->Menu().ContextMenu();
  EXPECT_TRUE(menu->isVisible());
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-") : action->data().toString());
  }
  EXPECT_EQ(items.join(' '), QStringLiteral("40051 40053 40052 - 40050 40056 - 40055 40057 40058 "
                                            "40059 - 40060"));
  menu->hide();
}

TEST_F(MainWindowTest, PartnerAnsweredAndClearReport) {
  StartDevice();
  OpenWindow();
  window_->Events().PostWindowMessage(WindowMessage::kPartnerAnswered, 1, std::string("Ana"));
  window_->Events().PostWindowMessage(WindowMessage::kPartnerAnswered, 2, std::string());
  ASSERT_TRUE(test::ProcessUntil([&] { return ReportLines().size() == 3; }));
  EXPECT_EQ(ReportLines()[1].message, "El interlocutor Ana ha descolgado");
  EXPECT_EQ(ReportLines()[1].extension, "2");
  EXPECT_EQ(ReportLines()[2].message, "El interlocutor ha descolgado");
  window_->OnCommand(CommandId::kClearReport);
  EXPECT_TRUE(ReportLines().empty());
  ASSERT_TRUE(test::ProcessUntil([&] {
    return window_->Control<QTreeView>(ControlId::kStatusReport)->model()->rowCount() == 0;
  }));
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Window messages that come while the window is busy inside a command are
// handled once it is over, in their order: their handlers never run nested
// in the command.
class HeldMessageTest : public MainWindowTest {
 protected:
  // Records each incoming call and whether the command was still running.
  struct Calls : CallEventHandler {
    explicit Calls(const bool& busy) : busy(busy) {}
    void OnIncomingCall(int extension, const std::optional<std::string>& caller) override {
      seen.push_back({extension, caller.value_or(""), busy});
    }
    void OnCallWaiting(int, const std::optional<std::string>&) override {}
    struct Seen {
      int extension;
      std::string caller;
      bool nested;
    };
    const bool& busy;
    std::vector<Seen> seen;
  };
  bool busy_ = false;
  Calls calls_{busy_};
};

TEST_F(HeldMessageTest, MessagesPostedDuringATransactAreHandledAfterItReturns) {
  StartDevice();
  OpenWindow();
  window_->SetCallEventHandler(&calls_);
  // The device takes the self-test's second send: the window waits for it
  // through the pump, as in the program, and two calls come meanwhile.
  device_->SetFailure(0x0A, sim::SimFailure::kAnswerOnNthSend, 2);
  int passes = 0;
  EventPumpClock pumping(clock_, [&] {
    if (++passes == 1) {
      window_->Events().PostWindowMessage(WindowMessage::kCallStateChanged, 1, std::string("Ana"));
      window_->Events().PostWindowMessage(WindowMessage::kCallStateChanged, 2, std::string("Bea"));
    }
    PaintPump::Run();
  });
  {
    ScopedClock useClock(pumping);
    busy_ = true;
    int code = -1;
    EXPECT_TRUE(window_->Objects().Link().ReadSelfTest(code));
    busy_ = false;
  }
  ASSERT_GE(passes, 2);
  ASSERT_TRUE(test::ProcessUntil([&] { return calls_.seen.size() == 2; }));
  EXPECT_FALSE(calls_.seen[0].nested);
  EXPECT_FALSE(calls_.seen[1].nested);
  EXPECT_EQ(calls_.seen[0].caller, "Ana");
  EXPECT_EQ(calls_.seen[1].caller, "Bea");
}

// ChronologicalOrder shows its progress, whose window paints through the
// pump: a kChargeRecordAdded waiting then is handled afterwards, and its handler can read
// the charge table.
TEST_F(HeldMessageTest, AChargeMessageDuringTheSortProgressIsNeitherNestedNorLost) {
  OpenWindow();
  ChargeTable& charges = window_->Objects().Charges();
  for (int minute = 3; minute > 0; --minute) {
    ChargeRecord record;
    record.startTime = 1000000000 + 60 * minute;
    ASSERT_TRUE(charges.Append(record));
  }
  int handled = 0;
  bool nested = false;
  long seen = -1;
  window_->SetMessageHandler(WindowMessage::kChargeRecordAdded, [&](int, const auto&) {
    ++handled;
    nested = nested || busy_;
    if (!busy_) seen = charges.RecordCount();
  });
  window_->Events().PostWindowMessage(WindowMessage::kChargeRecordAdded, 0, std::nullopt);
  busy_ = true;
  EXPECT_EQ(charges.ChronologicalOrder(), (std::vector<long>{3, 2, 1}));
  busy_ = false;
  ASSERT_TRUE(test::ProcessUntil([&] { return handled == 1; }));
  EXPECT_FALSE(nested);
  EXPECT_EQ(seen, 3);
}

// A signal ends the program in its normal order also while a command runs:
// the window's run ends, a modal question is cancelled as by its close box,
// a wait for the telephone system gives up, and no message waits for an
// answer any more.
class OrderlyEndTest : public MainWindowTest {
 protected:
  // Runs the window modally with an end watcher; during() runs in the run.
  int RunWithEnd(EventPumpClock* clock, const std::function<void()>& during) {
    window_->hide();  // shown anew by the modal run
    OrderlyEnd end(dialogs_, clock);
    end.SetMainWindow(window_.get());
    QObject::connect(window_.get(), &CMainDlg::ModalRunEnded, &end, &OrderlyEnd::ShutdownBegins);
    const int result = window_->DoModal(during);
    endSignal_ = end.EndSignal();
    return result;
  }
  int endSignal_ = 0;
};

TEST_F(OrderlyEndTest, ASignalWithAModalQuestionOpenCancelsItAndEndsTheRun) {
  StartDevice();
  OpenWindow(kFlagKeepStatusReport, 1);
  dialogs_.SetMessageHook({});  // a real modal dialog
  QTimer fallback;              // answers "yes" should the end leave it open
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] {
    if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      open->done(static_cast<int>(MessageResult::kYes));
    }
  });
  fallback.start(5000);
  std::optional<MessageResult> answer;
  const int result = RunWithEnd(nullptr, [&] {
    window_->Control<QRadioButton>(ControlId::kActiveExtension4)->setChecked(true);
    test::Soon([] { std::raise(SIGHUP); }, 100);
    answer = ShowMessage(MessageId::kSearchAgain, Tone::kQuestion, ButtonSet::kYesNo);
  });
  EXPECT_EQ(answer, MessageResult::kCancel);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(endSignal_, SIGHUP);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->Objects().Settings().ActiveSlot, 1u) << "stored as at the session's end";
  EXPECT_TRUE(fs::exists(dir_ / "c" / "Lumo.txt")) << "the kept status report";
}

TEST_F(OrderlyEndTest, ASignalDuringADeviceWaitEndsTheWaitAndAsksNothing) {
  StartDevice();
  OpenWindow();
  device_->SetFailure(0x0A, sim::SimFailure::kSilent);
  EventPumpClock pumping(clock_, PaintPump::Run);
  ScopedClock useClock(pumping);
  bool read = true;
  Clock::Duration took{};
  RunWithEnd(&pumping, [&] {
    test::Soon([] { std::raise(SIGINT); }, 50);
    const Clock::TimePoint start = pumping.Now();
    int code = -1;
    read = window_->Objects().Link().ReadSelfTest(code);
    took = std::chrono::duration_cast<Clock::Duration>(pumping.Now() - start);
  });
  EXPECT_FALSE(read);
  EXPECT_LT(took, Clock::Duration(5000)) << "three sends take 7500 ms";
  EXPECT_TRUE(Messages().empty()) << "no message once the program ends";
  EXPECT_EQ(endSignal_, SIGINT);
}

TEST_F(MainWindowTest, SessionEndClosesTheWindowAndKeepsThePreviousActiveSlot) {
  StartDevice();
  OpenWindow(0, 1);
  window_->Control<QRadioButton>(ControlId::kActiveExtension4)->setChecked(true);
  window_->OnSessionEnd();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->Objects().Settings().ActiveSlot, 1u);
}

TEST(StatusBarClock, TheColonBlinksWithTheSeconds) {
  std::tm odd{};
  odd.tm_hour = 9;
  odd.tm_min = 5;
  odd.tm_sec = 7;
  std::tm even = odd;
  even.tm_sec = 8;
  EXPECT_EQ(StatusBar::ClockTextFor(odd), "09:05");
  EXPECT_EQ(StatusBar::ClockTextFor(even), "09 05");
}

TEST_F(MainWindowTest, AnAddressFileThatCannotBeOpenedLeadsToTheFileSelection) {
  StartDevice();
  std::ofstream(dir_ / "c" / "other.dbf") << "not a table";
  int fileSelections = 0;
  OpenWindow(
      0, 0, [](CSettings& settings) { settings.AddressFile = "C:\\other.dbf"; },
      [&](CMainDlg& window) {
        window.SetCommandHandler(CommandId::kOpenAddressFile, [&] { ++fileSelections; });
      });
  EXPECT_EQ(Messages(), (MessageList{MessageId::kAddressBookNotOpened}));
  EXPECT_EQ(fileSelections, 1);
}

TEST_F(MainWindowTest, SettingsDialogUnlessCancelledGivesTheChargeTableTheUnitPrice) {
  StartDevice();
  OpenWindow();
  CSettings& settings = window_->Objects().Settings();
  int result = 2;
  window_->SetSettingsDialog([&] {
    settings.ChargeUnit = result == 2 ? 0.5f : 0.25f;
    return result;
  });
  const float before = window_->Objects().Charges().UnitPrice();
  window_->OnCommand(CommandId::kSettings);  // cancelled
  EXPECT_EQ(window_->Objects().Charges().UnitPrice(), before);
  result = 0;
  window_->OnCommand(CommandId::kSettings);
  EXPECT_EQ(window_->Objects().Charges().UnitPrice(), 0.25f);

  int added = 0;
  window_->SetMessageHandler(WindowMessage::kChargeRecordAdded, [&](int, const auto&) { ++added; });
  device_->EndCall(0, 2, 30, "0301234");
  ASSERT_TRUE(test::ProcessUntil([&] { return added == 1; }));
}

// The demo's simulator menu rings an extension: the lamp and the report follow.
TEST_F(MainWindowTest, TheSimulatorMenuInjectsACall) {
  StartDevice();
  OpenWindow(0, 2);
  new SimulatorMenu(*window_, *device_);
  EXPECT_NE(window_->Menu().Action(CommandId::kSimulatorRing), nullptr);
  QStringList captions;  // of the input dialogs' buttons, as shown
  QTimer acceptor;       // answers the input dialogs with what they propose
  QObject::connect(&acceptor, &QTimer::timeout, [&captions] {
    if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      for (QPushButton* button : input->findChildren<QPushButton*>()) {
        captions << button->text();
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
      }
      input->accept();
    }
  });
  acceptor.start(10);
  window_->OnCommand(CommandId::kSimulatorRing);  // extension 3 proposed, caller proposed
  ASSERT_TRUE(test::ProcessUntil([&] { return LampIcon(2) == 14; }));
  window_->OnCommand(CommandId::kSimulatorUnplug);
  ASSERT_TRUE(test::ProcessUntil(
      [&] { return !window_->Control(ControlId::kInternalCall3)->isEnabled(); }));
  // The questions speak Spanish, with the program's own captions.
  ASSERT_FALSE(captions.isEmpty());
  for (const QString& caption : captions) {
    EXPECT_TRUE(caption == Text(StringId::kCaptionOk) || caption == Text(StringId::kCaptionCancel))
        << caption.toStdString();
  }
  // Groups: the call events, the call that ends with charges, the extension's
  // plug, the panel (no command of the window).
  QStringList layout;
  auto* menu = window_->findChild<QMenu*>(QStringLiteral("simulator"));
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) {
    layout << (action->isSeparator() ? QStringLiteral("|")
                                     : QString::number(action->data().toInt()));
  }
  EXPECT_EQ(layout.join(' ').toStdString(), "40090 40091 40092 40093 | 40094 | 40095 40096 | 0");
}

TEST_F(MainWindowTest, DisplayBelow700PixelsHighShows10005) {
  StartDevice();
  OpenWindow();
  window_->OnDisplayChanged(768);
  EXPECT_TRUE(Messages().empty());
  window_->OnDisplayChanged(600);
  EXPECT_EQ(Messages(), (MessageList{MessageId::kResolutionNotSupported}));
}

// Ctrl-click in the bottom-right corner shows the credits; with Shift as well
// it counts in Gzz, and at 5 the next one resets it and shows the second text.
// The end cannot write the settings: the message names the file, offers to
// try again, and the loss is said on the error output when the user ends.
TEST_F(MainWindowTest, AFailedSettingsSaveAtTheEndOffersToTryAgain) {
  OpenWindow();
  const fs::path registry = dir_ / "registry.reg";
  fs::create_directories(registry / "in-the-way");  // no rename replaces it
  int asked = 0;
  QString retryCaption, explanation;
  dialogs_.SetMessageHook([&](CMessageDlg& dialog) {
    if (dialog.ShortText() != Text(MessageId::kSettingsNotSaved)) return MessageResult::kOk;
    ++asked;
    retryCaption = dialog.Button(1704)->text();
    explanation = dialog.findChild<QLabel*>("1702")->text();
    return asked == 1 ? MessageResult::kRetry : MessageResult::kCancel;
  });
  window_->reject();
  testing::internal::CaptureStderr();
  window_.reset();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked, 2) << "retried once, then ended";
  EXPECT_EQ(retryCaption, Text(StringId::kCaptionRetry));
  EXPECT_TRUE(explanation.contains(FromStd(registry.string()))) << ToStd(explanation);
  EXPECT_NE(errors.find(registry.string()), std::string::npos) << errors;
}

TEST_F(MainWindowTest, HiddenCreditsCountInGzz) {
  StartDevice();
  OpenWindow();
  QWidget* client = window_->Client();
  QStringList shown;
  // Each click's answering timer has fired before the next click.
  auto click = [&](Qt::KeyboardModifiers modifiers, QPoint at) {
    bool answered = false;
    test::Soon(
        [&] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
          }
          answered = true;
        },
        20);
    QMouseEvent press(QEvent::MouseButtonPress, at, client->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(client, &press);
    ASSERT_TRUE(test::ProcessUntil([&] { return answered; }));
  };
  const QPoint corner(client->width() - 5, client->height() - 30);
  click(Qt::NoModifier, corner);
  click(Qt::ControlModifier, QPoint(client->width() - 20, client->height() - 30));
  EXPECT_TRUE(shown.isEmpty());
  for (int i = 0; i < 5; ++i) click(Qt::ControlModifier | Qt::ShiftModifier, corner);
  EXPECT_EQ(window_->Objects().Settings().Gzz, 5u);
  click(Qt::ControlModifier | Qt::ShiftModifier, corner);
  EXPECT_EQ(window_->Objects().Settings().Gzz, 0u);
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown[0], Text(StringId::kCreditsFirst));
  EXPECT_EQ(shown[5], Text(StringId::kCreditsSecond));
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Qt's own texts speak Spanish too: the context menu of the number field.
TEST(QtTranslation, EditFieldContextMenuIsInSpanish) {
  ASSERT_TRUE(InstallQtTranslation());
  QLineEdit field;
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text().remove('&').section('\t', 0, 0);
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("Deshacer"))) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Pegar"))) << texts.join(", ").toStdString();
}

}  // namespace
}  // namespace lumo
