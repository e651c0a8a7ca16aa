// The main window used as on a desktop: the keyboard, a window the user
// resizes, the status bar's full report line, the lamps before the telephone
// system reports, where messages open, and links that dial.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <filesystem>
#include <mutex>

#include "app/ui/help_window.h"
#include "app/ui/link_dial.h"
#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"
#include "app/ui/message_dialog.h"
#include "app/ui/preferences_page.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/status_bar.h"
#include "dialing/international_prefix.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The real main window against the simulated telephone system on COM2 (or
// none). Messages are answered by a hook: questions with answer_, "no" to
// the search's retry, OK otherwise; each is recorded by its short text.
class DesktopUseTest : public ::testing::Test {
 protected:
  DesktopUseTest() : clock_(10), scope_(clock_), programUi_(UiServices{&dialogs_, &dialogs_}) {
    fs::create_directories(dir_ / "c");
    setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
    ports_ = std::make_unique<test::PtyLink>(7);
    dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
      std::lock_guard lock(mutex_);
      shown_.push_back(dialog.ShortText());
      places_.push_back(dialog.frameGeometry().center());
      if (dialog.Message() == MessageId::kSearchAgain) return MessageResult::kNo;
      return dialog.Button(1704)->isHidden() ? MessageResult::kOk : answer_;
    });
  }
  ~DesktopUseTest() override {
    window_.reset();
    simulator_.reset();
    device_.reset();
    ports_.reset();
    unsetenv("LUMO_DRIVE_C");
  }

  void StartDevice() {
    sim::SimOptions options;
    options.answerDelay = std::chrono::milliseconds(-1);  // a dialled call rings on
    device_ = std::make_unique<sim::SimDevice>(options);
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    ASSERT_TRUE(ports_->LinkAlso(2, simulator_->SlavePath()));
    device_->SetFrameObserver(
        [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          if (!fromPc || code != 0x80 || data.size() < 2) return;
          std::string number(data.begin() + 1, data.end());
          std::lock_guard lock(mutex_);
          dialled_.push_back(number.c_str());  // the field is zero-filled
        });
  }

  void OpenWindow(unsigned flags = 0, std::function<void(CSettings&)> adjust = {}) {
    MainObjects::Options options;
    options.registryPath = (dir_ / "registry.reg").string();
    options.adjustSettings = [flags, adjust](CSettings& settings, bool) {
      settings.Flags = flags;
      settings.ActiveSlot = 0;
      if (adjust) adjust(settings);
    };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QCoreApplication::processEvents();
  }
  void CloseWindow() {
    window_->OnCommand(CommandId::kExit);
    window_.reset();
  }

  QStringList Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> Dialled() {
    std::lock_guard lock(mutex_);
    return dialled_;
  }
  void Settle(int ms = 300) {
    test::ProcessUntil([] { return false; }, ms);
  }
  template <typename T = QWidget>
  T* Control(ControlId id) {
    return window_->Control<T>(id);
  }
  QLineEdit* NumberField() { return Control<QLineEdit>(ControlId::kNumberField); }
  QString StatusText() { return window_->StatusBarControl()->MessageText(); }
  int LampIcon(int extension) {
    return Control<QLabel>(ForExtension(ControlId::kLamp1, extension))->property("iconId").toInt();
  }

  ScaledClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  std::mutex mutex_;
  QStringList shown_;
  std::vector<QPoint> places_;
  std::vector<std::string> dialled_;
  MessageResult answer_ = MessageResult::kYes;
  std::unique_ptr<test::PtyLink> ports_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
};

// Enter on a focused push button presses it; in the number field it dials;
// on any other control it is the OK command, which does nothing.
TEST_F(DesktopUseTest, EnterPressesTheFocusedButtonDialsFromTheFieldAndIsOkElsewhere) {
  StartDevice();
  OpenWindow();
  struct Case {
    ControlId focus;
    Qt::Key key;
    const char* field;
    std::vector<std::string> dialled;  // all dial strings so far
  } cases[] = {
      {ControlId::kInternalCall2, Qt::Key_Return, "", {"2"}},
      {ControlId::kNumberField, Qt::Key_Return, "030 1234", {"2", "00301234"}},
      {ControlId::kDial, Qt::Key_Enter, "55", {"2", "00301234", "55"}},
      {ControlId::kActiveExtension3, Qt::Key_Return, "0301111", {"2", "00301234", "55"}},
      {ControlId::kAddressList, Qt::Key_Enter, "0301111", {"2", "00301234", "55"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToInt(c.focus));
    NumberField()->setText(QString::fromLatin1(c.field));
    QWidget* focus = Control(c.focus);
    focus->setFocus();
    ASSERT_EQ(window_->focusWidget(), focus);
    QTest::keyClick(focus, c.key);
    ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() == c.dialled.size(); }, 3000));
    Settle(100);
    EXPECT_EQ(Dialled(), c.dialled);
    EXPECT_TRUE(window_->isVisible());
  }
  // Escape still does not end the window.
  QTest::keyClick(Control(ControlId::kNumberField), Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible());
}

// The mnemonics under the dial and hang-up buttons press them.
TEST_F(DesktopUseTest, TheMnemonicsOfMarcarAndColgarPressTheirButtons) {
  StartDevice();
  OpenWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  NumberField()->setText(QStringLiteral("0301234"));
  QTest::keyClick(window_->windowHandle(), Qt::Key_M, Qt::AltModifier);
  ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() == 1; }, 3000));
  EXPECT_EQ(Dialled().front(), "00301234");
  QTest::keyClick(window_->windowHandle(), Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(test::ProcessUntil([&] { return NumberField()->text().isEmpty(); }, 3000))
      << "hung up: the number field is emptied";
}

// Ctrl+Q ends the program as "Salir" and the close box do: the active
// extension is stored on the way.
TEST_F(DesktopUseTest, CtrlQEndsTheWindowAsTheCloseBoxDoes) {
  OpenWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  Control<QRadioButton>(ControlId::kActiveExtension4)->setChecked(true);
  QTest::keyClick(window_->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->Objects().Settings().ActiveSlot, 3u);
  EXPECT_EQ(window_->Menu().Action(CommandId::kExit)->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// F1 opens the help, and Escape closes it; F10 opens the menu bar at
// "Archivo", and Escape closes the menu again.
TEST_F(DesktopUseTest, EscapeClosesTheHelpAndF10OpensTheMenuBar) {
  OpenWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->windowHandle(), Qt::Key_F1);
  QPointer<HelpWindow> help = HelpWindow::Instance();
  ASSERT_TRUE(help && help->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(help.data()));
  QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(test::ProcessUntil([&] { return help.isNull() || !help->isVisible(); }, 3000));
  delete help.data();

  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->windowHandle(), Qt::Key_F10);
  QMenuBar* bar = window_->Menu().Bar();
  ASSERT_NE(bar->activeAction(), nullptr);
  EXPECT_EQ(bar->activeAction(), bar->actions().first());
  QMenu* file = bar->actions().first()->menu();
  ASSERT_TRUE(test::ProcessUntil([&] { return file->isVisible(); }, 3000));
  QTest::keyClick(file, Qt::Key_Escape);
  EXPECT_TRUE(test::ProcessUntil([&] { return !file->isVisible(); }, 3000));
}

// The window takes the template's size as its smallest; a larger window
// gives the room to the two lists, keeps the controls below them under them,
// and the next start opens at the size it was left at.
TEST_F(DesktopUseTest, AResizedWindowGrowsTheListsAndKeepsItsSizeInWindowRect) {
  OpenWindow();
  const QSize smallest = window_->minimumSize();
  EXPECT_EQ(window_->size(), smallest);
  auto* addresses = Control<QTreeView>(ControlId::kAddressList);
  auto* report = Control<QTreeView>(ControlId::kStatusReport);
  const QRect addressesBefore = addresses->geometry();
  const QRect reportBefore = report->geometry();
  const QRect fieldBefore = NumberField()->geometry();
  const QRect dialBefore = Control(ControlId::kDial)->geometry();
  const QRect newAddressBefore = Control(ControlId::kNewAddress)->geometry();
  const int messageColumnBefore = report->columnWidth(0);
  const int nameColumnBefore = addresses->columnWidth(0);

  const QSize larger = smallest + QSize(90, 120);  // the test screen is 800 wide
  window_->resize(larger);
  ASSERT_TRUE(test::ProcessUntil([&] { return window_->size() == larger; }, 3000));
  QCoreApplication::processEvents();
  EXPECT_EQ(addresses->width(), addressesBefore.width() + 45);
  EXPECT_EQ(addresses->height(), addressesBefore.height() + 120);
  EXPECT_EQ(report->width(), reportBefore.width() + 45);
  EXPECT_EQ(report->height(), reportBefore.height() + 120);
  EXPECT_EQ(report->x(), reportBefore.x() + 45);
  EXPECT_EQ(NumberField()->geometry(), fieldBefore.adjusted(45, 120, 90, 120));
  EXPECT_EQ(Control(ControlId::kDial)->geometry(), dialBefore.translated(90, 120));
  EXPECT_EQ(Control(ControlId::kNewAddress)->geometry(), newAddressBefore.translated(0, 120));
  EXPECT_EQ(report->columnWidth(0), messageColumnBefore + 45) << "the message column stretches";
  EXPECT_EQ(addresses->columnWidth(0), nameColumnBefore + 45);
  QWidget* statusBar = window_->StatusBarControl();
  EXPECT_EQ(statusBar->width(), window_->Client()->width());
  EXPECT_EQ(statusBar->geometry().bottom(), window_->Client()->height() - 1);

  window_->resize(100, 100);  // not below the template's size
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->size(), smallest);
  window_->resize(larger);
  QCoreApplication::processEvents();

  window_->OnCommand(CommandId::kExit);
  const WindowRectangle kept = window_->Objects().Settings().WindowRect;
  EXPECT_EQ(kept.right - kept.left, larger.width());
  EXPECT_EQ(kept.bottom - kept.top, larger.height());
  window_.reset();  // writes the registry
  OpenWindow();
  EXPECT_EQ(window_->size(), larger) << "the next start takes the kept size";
  EXPECT_EQ(Control(ControlId::kDial)->geometry(), dialBefore.translated(90, 120));
}

// The selected report line shows in full in the status bar, with the tips
// off as well; a line longer than its column is the point.
TEST_F(DesktopUseTest, TheSelectedReportLineShowsInFullInTheStatusBar) {
  OpenWindow(/*flags*/ 0);
  const std::string line = "Llamada externa entrante del número 0049301234567 para Ana Pérez";
  window_->Objects().StatusReport().AddEntry(line, 1);
  auto* report = Control<QTreeView>(ControlId::kStatusReport);
  ASSERT_TRUE(test::ProcessUntil([&] { return report->model()->rowCount() == 2; }));
  report->setFocus();
  report->setCurrentIndex(report->model()->index(1, 2));
  EXPECT_EQ(StatusText(), FromStd(line));
  report->setCurrentIndex(report->model()->index(0, 0));
  EXPECT_EQ(StatusText(), Text(StringId::kWelcomeLine));
}

// Without a telephone system the lamps stay empty instead of showing free;
// found, they show free. With the tips on, a lamp names its colours.
TEST_F(DesktopUseTest, LampsStayEmptyUntilTheTelephoneSystemIsFoundAndNameTheirColours) {
  OpenWindow(0x10);
  Settle();  // several passes of the lamp thread
  for (int e = 0; e < 4; ++e) EXPECT_EQ(LampIcon(e), 0) << e;
  QWidget* lamp = Control(ControlId::kLamp1);
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), lamp->mapToGlobal(QPoint(2, 2)));
  QCoreApplication::sendEvent(lamp, &help);
  EXPECT_EQ(QToolTip::text(), Text(StringId::kTipLamp1));
  EXPECT_EQ(StatusText(), Text(StringId::kStatusHelpLamp1));
  QToolTip::hideText();
  window_.reset();

  StartDevice();
  OpenWindow();
  for (int e = 0; e < 4; ++e) {
    EXPECT_TRUE(test::ProcessUntil([&] { return LampIcon(e) == 15; }, 3000)) << e;
  }
}

// Before the main window shows, the messages and the progress window of the
// start open centred on the screen; afterwards centred on the main window.
TEST_F(DesktopUseTest, MessagesOpenCentredOnTheScreenAtStartAndOnTheWindowLater) {
  OpenWindow();  // no telephone system: 10003 and 10903 at start
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  ASSERT_EQ(Shown().size(), 2);
  for (const QPoint& place : places_) EXPECT_LE((place - screenCentre).manhattanLength(), 12);

  window_->move(window_->pos() + QPoint(40, 30));
  QCoreApplication::processEvents();
  ShowMessage(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk);
  EXPECT_LE((places_.back() - window_->frameGeometry().center()).manhattanLength(), 12);
  ShowProgress(ProgressTextId::kSearchingDevice, 20);
  ASSERT_NE(dialogs_.ProgressWindow(), nullptr);
  EXPECT_LE(
      (dialogs_.ProgressWindow()->frameGeometry().center() - window_->frameGeometry().center())
          .manhattanLength(),
      12);
  ShowProgress(kProgressClose, 100);
}

// A link puts its number into the number field and dials it after one
// question, composed as the dial button composes it; "no" dials nothing; with
// the question switched off it dials at once. A link that is not a plain
// number is refused and changes nothing.
TEST_F(DesktopUseTest, ALinkFillsTheNumberFieldAndDialsAfterOneQuestion) {
  StartDevice();
  OpenWindow();
  LinkDial links;
  links.SetMainWindow(window_.get());
  const QString question = Text(MessageId::kDialLinkQuestion);
  struct Case {
    const char* link;
    MessageResult answer;
    bool ask;
    const char* field;
    std::size_t dials;
    const char* shown;  // short text of the message, "" for none
  } cases[] = {
      {"tel:+49-30-1234567", MessageResult::kYes, true, "+49301234567", 1, "?"},
      {"callto:0301112", MessageResult::kNo, true, "0301112", 1, "?"},
      {"tel:0301113", MessageResult::kNo, false, "0301113", 2, ""},
      {"tel:0301114;ext=5", MessageResult::kYes, true, "0301113", 2, "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    answer_ = c.answer;
    window_->Objects().Settings().AskBeforeLinkDial = c.ask ? 1 : 0;
    const qsizetype shownBefore = Shown().size();
    links.Request(QString::fromLatin1(c.link));
    ASSERT_TRUE(test::ProcessUntil([&] { return !links.Waiting(); }, 3000));
    EXPECT_EQ(NumberField()->text(), QString::fromLatin1(c.field));
    ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() == c.dials; }, 3000));
    Settle(100);
    device_->HangUp(0);  // the next link finds the extension free
    const QStringList shown = Shown().mid(shownBefore);
    if (std::string(c.shown) == "?") {
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0], QString(question).replace(QStringLiteral("%s"), c.field));
    } else if (std::string(c.shown) == "refused") {
      EXPECT_EQ(shown, QStringList{Text(MessageId::kDialLinkRefused)});
    } else {
      EXPECT_TRUE(shown.isEmpty()) << ToStd(shown.join('|'));
    }
  }
  Settle(100);
  const std::vector<std::string> expected = {"0" + SystemInternationalPrefix() + "49301234567",
                                             "00301113"};
  EXPECT_EQ(Dialled(), expected);
}

// A link that comes while another dialog is open waits for it to close, and
// one that comes before the window runs waits for the window.
TEST_F(DesktopUseTest, ALinkWaitsUntilTheWindowIsFree) {
  StartDevice();
  LinkDial links;
  links.Request(QStringLiteral("tel:0301234"));
  EXPECT_TRUE(links.Waiting());
  OpenWindow();
  window_->Objects().Settings().AskBeforeLinkDial = 0;
  QDialog other(window_.get());
  other.setWindowModality(Qt::ApplicationModal);
  other.show();
  links.SetMainWindow(window_.get());
  Settle(300);
  EXPECT_TRUE(links.Waiting());
  EXPECT_TRUE(Dialled().empty());
  other.hide();
  ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() == 1; }, 3000));
  EXPECT_EQ(Dialled().front(), "00301234");
}

// The preferences page shows and applies the question before a link dials,
// kept outside the Flags bits.
TEST(LinkDialPreference, ThePreferencesPageShowsAndAppliesTheQuestion) {
  for (std::uint32_t ask : {1u, 0u}) {
    CSettings settings;
    settings.AskBeforeLinkDial = ask;
    settings.Flags = 0x3F;
    QWidget parent;
    CGeneralPage page(settings, MonetaryFormat{}, QFont(), &parent);
    auto* box = page.findChild<QCheckBox*>(QStringLiteral("1230"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Text(StringId::kAskBeforeLinkDialBox));
    EXPECT_EQ(box->isChecked(), ask != 0);
    box->setChecked(ask == 0);
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(settings.AskBeforeLinkDial, ask == 0 ? 1u : 0u);
    EXPECT_EQ(settings.Flags, 0x3Fu);
  }
}

}  // namespace
}  // namespace lumo
