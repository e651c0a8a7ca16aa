// The settings dialog and its pages on real widgets (offscreen), with the main
// window's objects against the simulated telephone system on a
// pseudo-terminal, settings and snapshots in a temporary folder.
#include "app/ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/event_pump_clock.h"
#include "app/ui/diversion_page.h"
#include "app/ui/exchange_diversion_page.h"
#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"
#include "app/ui/main_window_ids.h"
#include "app/ui/message_dialog.h"
#include "app/ui/msn_page.h"
#include "app/ui/paint_pump.h"
#include "app/ui/preferences_page.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/snapshot_list_dialog.h"
#include "app/ui/update_page.h"
#include "platform/clock.h"
#include "platform/registry/registry_file.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/id_printers.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Ids of the dialog and its pages, as their templates name them.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kFactoryButton = 1180;
constexpr int kLoadButton = 1181;
constexpr int kTransmitButton = 1182;
constexpr int kSnapshotButton = 1187;
constexpr int kFirstMsn = 1300;
constexpr int kFirstOutgoing = 1320;
constexpr int kFirstIncoming = 1340;
constexpr int kFirstDestination = 1500;
constexpr int kFirstDivertType = 1504;
constexpr int kFirstExchangeMsn = 1300;
constexpr int kFirstExchangeDestination = 1560;
constexpr int kFirstExchangeType = 1570;

// The second-B-channel diversion of an extension in the device's table.
void SetDiversion(sim::SimConfig& config, int extension, std::uint8_t mode, const std::string& to) {
  auto entry = config.diversions.begin() + extension * sim::SimConfig::kDiversionEntry;
  *entry = mode;
  std::fill(entry + 1, entry + sim::SimConfig::kDiversionEntry, 0);
  std::copy(to.begin(), to.end(), entry + 1);
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest()
      : scaled_(10),
        clock_(scaled_, PaintPump::Run),
        scope_(clock_),
        programUi_(UiServices{&dialogs_, &dialogs_}) {
    // As in the program: waits for the telephone system keep the windows painting.
    dialogs_.SetHoldWhile(PaintPump::Running);
    fs::create_directories(dir_ / "c");
    setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
    ports_ = std::make_unique<test::PtyLink>(7);
    device_ = std::make_unique<sim::SimDevice>();
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    EXPECT_TRUE(ports_->LinkAlso(2, simulator_->SlavePath()));
    dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
      std::lock_guard lock(mutex_);
      messages_.push_back(dialog.Message());
      return dialog.Message() == MessageId::kLoadFactorySettings ? factoryAnswer_
                                                                 : MessageResult::kOk;
    });
  }
  ~SettingsDialogTest() override {
    dialog_.reset();
    window_.reset();
    simulator_.reset();
    device_.reset();
    ports_.reset();
    unsetenv("LUMO_DRIVE_C");
  }

  std::string RegistryPath() const { return (dir_ / "registry.reg").string(); }

  void OpenWindow(std::function<void(CSettings&)> adjust = {}) {
    MainObjects::Options options;
    options.registryPath = RegistryPath();
    options.snapshotFolder = (dir_ / "snapshots").string();
    options.adjustSettings = [adjust](CSettings& settings, bool) {
      settings.Port = 2;
      if (adjust) adjust(settings);
    };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    QCoreApplication::processEvents();
  }

  // The dialog over the main window, shown and active (mouse clicks move the
  // focus as on a desktop).
  CSettingsDlg& OpenDialog(CSettingsDlg::Options options = {}) {
    if (!window_) OpenWindow();
    dialog_ = std::make_unique<CSettingsDlg>(window_->Objects(), options, window_.get());
    dialog_->show();
    QApplication::setActiveWindow(dialog_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    return *dialog_;
  }

  void ShowTab(int page) {
    dialog_->Tabs()->setCurrentIndex(page);
    QCoreApplication::processEvents();
  }
  // As the desktop delivers a double click: press, release, double click, release.
  static void DoubleClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
  }
  // A click on a check box's indicator (a wide box takes clicks only there
  // and on its text).
  static void ClickBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
  }
  void Click(int dialogButton) {
    QTest::mouseClick(dialog_->Control<QPushButton>(dialogButton), Qt::LeftButton);
  }

  CMsnPage& Msns() { return dialog_->Msns(); }
  QCheckBox* Mark(int e, int k, bool outgoing) {
    return Msns().Control<QCheckBox>((outgoing ? kFirstOutgoing : kFirstIncoming) + 3 * e + k);
  }
  QLineEdit* MsnEdit(int e, int k) { return Msns().Control<QLineEdit>(kFirstMsn + 3 * e + k); }
  // The marks of an extension's rows as "io": incoming, outgoing ("-" unticked).
  std::string Marks(int e) {
    std::string marks;
    for (int k = 0; k < 3; ++k) {
      if (k) marks += ' ';
      marks += Mark(e, k, false)->isChecked() ? 'i' : '-';
      marks += Mark(e, k, true)->isChecked() ? 'o' : '-';
    }
    return marks;
  }

  MessageList Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  sim::SimConfig DeviceConfig() { return device_->Config(); }

  ScaledClock scaled_;
  EventPumpClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  std::mutex mutex_;
  MessageList messages_;
  MessageResult factoryAnswer_ = MessageResult::kNo;
  std::unique_ptr<test::PtyLink> ports_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
  std::unique_ptr<CSettingsDlg> dialog_;
};

// --- The MSN page's rules as the user triggers them --------------------------

TEST_F(SettingsDialogTest, TypingIntoTheRowsTicksTheirMarks) {
  OpenDialog();
  ShowTab(CSettingsDlg::kMsns);
  // Typing into the three empty rows of extension 2: incoming marks, and with
  // the third one the outgoing mark of that row too.
  for (int k = 0; k < 3; ++k) {
    QTest::mouseClick(MsnEdit(1, k), Qt::LeftButton);
    QTest::keyClicks(MsnEdit(1, k), QString::number(111 * (k + 1)));
  }
  EXPECT_EQ(Marks(1), "i- i- io");
  // Letters are not taken.
  QTest::keyClicks(MsnEdit(1, 0), QStringLiteral("x5"));
  EXPECT_EQ(MsnEdit(1, 0)->text(), QStringLiteral("1115"));
  EXPECT_EQ(Marks(0), "-- -- --");

  CSettings written;
  Msns().WriteConfiguration(written);
  EXPECT_EQ(written.Msns.GetMsn(1, 0), "333");
  EXPECT_EQ(written.Msns.GetMsn(1, 1), "1115");
  EXPECT_EQ(written.Msns.GetMsn(1, 2), "222");
}

TEST_F(SettingsDialogTest, ClicksAndDoubleClicksOnTheMarkBoxesFollowTheRules) {
  OpenDialog();
  CSettings shown;
  shown.Msns.SetMsn(0, 0, "100");
  shown.Msns.SetMsn(0, 1, "101");
  shown.Msns.SetMsn(0, 2, "102");
  Msns().ShowConfiguration(shown);
  ShowTab(CSettingsDlg::kMsns);
  ASSERT_EQ(Marks(0), "io i- i-");

  // A click on the outgoing box of row 2 moves the outgoing mark there.
  QTest::mouseClick(Mark(0, 2, true), Qt::LeftButton);
  EXPECT_EQ(Marks(0), "i- i- io");
  EXPECT_TRUE(Mark(0, 2, true)->hasFocus());
  // A click on a box that has the focus only toggles it.
  QTest::mouseClick(Mark(0, 2, true), Qt::LeftButton);
  EXPECT_EQ(Marks(0), "i- i- i-");
  // A double click on the unticked outgoing box with all three incoming
  // marks: its first click ticks it, the double click finds it ticked and
  // takes the row's incoming mark, its release ticks the box again.
  DoubleClick(Mark(0, 2, true));
  EXPECT_EQ(Marks(0), "i- i- -o");

  // Extension 3: two incoming rows and no outgoing one. Clicking the third
  // row's unticked incoming box gives that row the outgoing mark as well.
  CSettings two;
  two.Msns.SetMsn(2, 1, "301");
  two.Msns.SetMsn(2, 2, "302");
  Msns().ShowConfiguration(two);
  ASSERT_EQ(Marks(2), "-- i- i-");
  QTest::mouseClick(Mark(2, 0, false), Qt::LeftButton);
  EXPECT_EQ(Marks(2), "io i- i-");
  // Leaving an unticked incoming box by a click elsewhere runs the rule too.
  Msns().ShowConfiguration(two);
  Mark(2, 0, false)->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(Marks(2), "-- i- i-");
  QTest::mouseClick(MsnEdit(2, 0), Qt::LeftButton);
  EXPECT_EQ(Marks(2), "-o i- i-");
}

// Tab passes over the mark boxes without changing them; the space bar on an
// outgoing box reached with Tab runs its rule and toggles it, as a click does.
TEST_F(SettingsDialogTest, TheKeyboardMovesTheOutgoingMarkWithoutLosingItOnTheWay) {
  OpenDialog();
  CSettings shown;
  shown.Msns.SetMsn(3, 0, "400");
  shown.Msns.SetMsn(3, 1, "401");
  Msns().ShowConfiguration(shown);
  ShowTab(CSettingsDlg::kMsns);
  QTest::mouseClick(MsnEdit(3, 0), Qt::LeftButton);
  ASSERT_EQ(Marks(3), "io i- --");
  for (int i = 0; i < 12; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Marks(3), "io i- --");
  // Back to row 1's outgoing box (edit 1, incoming 1, outgoing 1 follow row 0).
  MsnEdit(3, 1)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(MsnEdit(3, 1), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Mark(3, 1, true));
  EXPECT_EQ(Marks(3), "io i- --");
  QTest::keyClick(Mark(3, 1, true), Qt::Key_Space);
  EXPECT_EQ(Marks(3), "i- io --");
}

TEST_F(SettingsDialogTest, AnOutgoingOnlyMsnShowsWithoutItsMarkAndIsWrittenBackWithIt) {
  OpenDialog();
  CSettings shown;
  shown.Msns.SetMsn(1, 0, "1234#");
  shown.COLP = {0, 1, 0, 0};
  shown.COLR = {0, 0, 1, 0};
  Msns().ShowConfiguration(shown);
  EXPECT_EQ(MsnEdit(1, 0)->text(), QStringLiteral("1234"));
  EXPECT_EQ(Marks(1), "-o -- --");
  // Rows with text but no marks are not kept; COLP and COLR pass through.
  MsnEdit(0, 0)->setText(QStringLiteral("999"));
  ASSERT_EQ(Marks(0), "i- -- --");
  ClickBox(Mark(0, 0, false));
  ASSERT_EQ(Marks(0), "-- -- --");
  CSettings written;
  Msns().WriteConfiguration(written);
  EXPECT_EQ(written.Msns.GetMsn(1, 0), "1234#");
  EXPECT_EQ(written.Msns.GetMsn(0, 0), "");
  EXPECT_EQ(written.COLP, shown.COLP);
  EXPECT_EQ(written.COLR, shown.COLR);
  EXPECT_FALSE(Msns().Control(1421)->isVisible());
}

// --- The dialog ---------------------------------------------------------------

TEST_F(SettingsDialogTest, EachTabEnablesTheTelephoneSystemsButtonsItUses) {
  OpenDialog();
  struct Case {
    int page;
    bool factory, load, transmit;
  } cases[] = {
      {CSettingsDlg::kGeneral, false, false, false},
      {CSettingsDlg::kMsns, true, true, true},
      {CSettingsDlg::kDiversion, true, true, true},
      {CSettingsDlg::kExchangeDiversion, true, true, true},
      {CSettingsDlg::kUpdate, false, false, true},
  };
  EXPECT_EQ(dialog_->Tabs()->count(), 5);
  for (const Case& c : cases) {
    ShowTab(c.page);
    EXPECT_EQ(dialog_->CurrentPage(), c.page);
    EXPECT_EQ(dialog_->Control(kFactoryButton)->isEnabled(), c.factory) << c.page;
    EXPECT_EQ(dialog_->Control(kLoadButton)->isEnabled(), c.load) << c.page;
    EXPECT_EQ(dialog_->Control(kTransmitButton)->isEnabled(), c.transmit) << c.page;
    EXPECT_FALSE(dialog_->Tabs()->tabIcon(c.page).isNull());
  }
  EXPECT_EQ(dialog_->Tabs()->tabText(CSettingsDlg::kExchangeDiversion),
            Text(StringId::kTabExchangeDiversion));
  EXPECT_EQ(dialog_->windowTitle(), Text(StringId::kSettingsCaption));
}

TEST_F(SettingsDialogTest, OnAScreenBelow600PixelsThePagesTakeTheSixPointFont) {
  OpenWindow();
  struct Case {
    int screenHeight;
    int points;
  } cases[] = {{480, 6}, {599, 6}, {600, 8}, {1080, 8}};
  QSize small;
  for (const Case& c : cases) {
    CSettingsDlg::Options options;
    options.screenHeight = c.screenHeight;
    CSettingsDlg dialog(window_->Objects(), options, window_.get());
    for (int page = 0; page < CSettingsDlg::kPageCount; ++page) {
      EXPECT_EQ(dialog.PageAt(page)->font().pointSize(), c.points) << c.screenHeight;
    }
    EXPECT_EQ(dialog.font().pointSize(), 8);  // the dialog's own buttons keep theirs
    if (c.points == 6) small = dialog.PageAt(0)->size();
    if (c.points == 8) {
      EXPECT_LT(small.height(), dialog.PageAt(0)->height());
    }
  }
}

TEST_F(SettingsDialogTest, EnterAndEscapeInsideAPageDoNotEndTheDialog) {
  OpenDialog();
  ShowTab(CSettingsDlg::kMsns);
  QTest::mouseClick(MsnEdit(0, 0), Qt::LeftButton);
  QTest::keyClick(MsnEdit(0, 0), Qt::Key_Return);
  QTest::keyClick(MsnEdit(0, 0), Qt::Key_Escape);
  EXPECT_TRUE(dialog_->isVisible());
  // On the dialog's own buttons Escape is cancel.
  dialog_->Control(kOk)->setFocus();
  QTest::keyClick(dialog_->Control(kOk), Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the tabs also from a drop-down list,
// which would take the key as a letter to search.
TEST_F(SettingsDialogTest, CtrlTabSwitchesTheTabsFromEveryControl) {
  OpenDialog();
  ShowTab(CSettingsDlg::kDiversion);
  auto* types = dialog_->Diversion().Control<QComboBox>(kFirstDivertType);
  types->setFocus();
  QTest::keyClick(types, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(dialog_->CurrentPage(), CSettingsDlg::kExchangeDiversion);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialog_->CurrentPage(), CSettingsDlg::kMsns);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(dialog_->CurrentPage(), CSettingsDlg::kUpdate);
}

// OK applies every page to the live settings, cancel none; the settings file
// written at the end holds what OK applied.
TEST_F(SettingsDialogTest, OkAppliesEveryPageCancelNoneAndTheEndWritesIt) {
  OpenWindow([](CSettings& settings) {
    settings.Flags = kFlagTooltips | kFlagCallNotification | 0x100;
    settings.UpdateFile = "C:\\Lumo.dat";
  });
  CSettings& live = window_->Objects().Settings();
  const CSettings before = live;
  // What the user does on every page, once cancelled and once confirmed.
  auto edit = [this] {
    CGeneralPage& general = dialog_->General();
    ClickBox(general.Control<QCheckBox>(1200));            // tooltips off
    ClickBox(general.Control<QCheckBox>(1201));            // keep report on
    general.Control<QComboBox>(1202)->setCurrentIndex(4);  // COM5
    general.Control<QLineEdit>(1204)->setText(QStringLiteral("0.25"));
    general.Control<QLineEdit>(1205)->setText(QStringLiteral("0911"));
    general.Control<QLineEdit>(1209)->setText(QStringLiteral("Pérez"));
    general.Control<QLineEdit>(1216)->setText(QStringLiteral("Ana"));
    ShowTab(CSettingsDlg::kMsns);
    QTest::keyClicks(MsnEdit(2, 0), QStringLiteral("5553"));
    QTest::mouseClick(Mark(2, 0, true), Qt::LeftButton);
    ClickBox(Msns().Control<QCheckBox>(1406));  // call waiting, ext. 3
    ShowTab(CSettingsDlg::kDiversion);
    dialog_->Diversion().Control<QLineEdit>(kFirstDestination + 1)->setText("0301");
    dialog_->Diversion().Control<QComboBox>(kFirstDivertType + 1)->setCurrentIndex(3);
    ShowTab(CSettingsDlg::kExchangeDiversion);
    CExtDiversionPage& exchange = dialog_->ExchangeDiversion();
    exchange.Control<QComboBox>(kFirstExchangeMsn)->setCurrentText("5553");
    exchange.Control<QLineEdit>(kFirstExchangeDestination)->setText("0402");
    exchange.Control<QComboBox>(kFirstExchangeType)->setCurrentIndex(2);
    ShowTab(CSettingsDlg::kUpdate);
    dialog_->Update().Control<QLineEdit>(1600)->setText("C:\\nuevo.dat");
  };

  OpenDialog();
  edit();
  Click(kCancel);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(live == before);

  OpenDialog();
  edit();
  Click(kOk);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(live.Flags, kFlagKeepStatusReport | kFlagCallNotification | 0x100);
  EXPECT_EQ(live.Port, 5u);
  EXPECT_FLOAT_EQ(live.ChargeUnit, 0.25f);
  EXPECT_EQ(live.StdDialling, "0911");
  EXPECT_EQ(live.IntSurname[0], "Pérez");
  EXPECT_EQ(live.IntGvName[3], "Ana");
  EXPECT_EQ(live.Msns.GetMsn(2, 0), "5553");
  EXPECT_EQ(live.CallWaitingTone, (std::array<std::uint32_t, 4>{0, 0, 1, 0}));
  EXPECT_EQ(live.DivertNumber[1], "0301");
  EXPECT_EQ(live.DivertType[1], 3u);
  EXPECT_EQ(live.ExtServedNumber[0], "5553");
  EXPECT_EQ(live.ExtDivertNumber[0], "0402");
  EXPECT_EQ(live.ExtDivertType[0], 2u);
  EXPECT_EQ(live.UpdateFile, "C:\\nuevo.dat");
  const CSettings applied = live;

  dialog_.reset();
  window_->reject();
  window_.reset();  // the settings reach their file
  RegistryFile file(RegistryPath());
  ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  CSettings stored;
  stored.LoadAll(file.Store(), ScreenSize{1920, 1080});
  stored.WindowRect = applied.WindowRect;  // the window's place is the window's
  stored.ActiveSlot = applied.ActiveSlot;
  EXPECT_TRUE(stored == applied);
  EXPECT_EQ(stored.IntSurname[0], "Pérez");
}

// The menu command and the tool bar button run the dialog modally; unless it
// is cancelled the charge table takes the new unit price.
TEST_F(SettingsDialogTest, TheMenuAndTheToolBarButtonOpenTheDialog) {
  OpenWindow();
  int opened = 0;
  auto answer = [&](int button, const QString& price) {
    test::Soon([&, button, price] {
      auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++opened;
      dialog->General().Control<QLineEdit>(1204)->setText(price);
      dialog->Control<QPushButton>(button)->click();
    });
  };
  answer(kCancel, QStringLiteral("0.5"));
  window_->Menu().Action(CommandId::kSettings)->trigger();
  EXPECT_FLOAT_EQ(window_->Objects().Charges().UnitPrice(), 0.12f);
  answer(kOk, QStringLiteral("0.5"));
  QWidget* toolButton = window_->findChild<QWidget*>("tool40000");
  ASSERT_NE(toolButton, nullptr);
  QTest::mouseClick(toolButton, Qt::LeftButton);
  EXPECT_EQ(opened, 2);
  EXPECT_FLOAT_EQ(window_->Objects().Charges().UnitPrice(), 0.5f);
}

// --- The preferences page -------------------------------------------------------

TEST_F(SettingsDialogTest, ThePriceFollowsTheLocalesMonetarySeparator) {
  OpenWindow([](CSettings& settings) {
    settings.Port = 9;
    settings.Flags = kFlagCallNotification | kFlagShowCallerName | kFlagNotificationWindow;
  });
  CSettingsDlg::Options options;
  options.money.decimalSeparator = ",";
  options.money.currencySymbol = "€";
  CGeneralPage& general = OpenDialog(options).General();
  auto* price = general.Control<QLineEdit>(1204);
  EXPECT_EQ(price->text(), QStringLiteral("0,120"));
  EXPECT_EQ(general.Control<QLabel>(1222)->text(), QStringLiteral("€"));
  // COM9 is not in the list: nothing selected, and the port stays.
  EXPECT_EQ(general.Control<QComboBox>(1202)->currentIndex(), -1);
  // Unticking the call notification disables its two options, which keep their ticks.
  ClickBox(general.Control<QCheckBox>(1206));
  EXPECT_FALSE(general.Control(1207)->isEnabled());
  EXPECT_FALSE(general.Control(1208)->isEnabled());
  CSettings& live = window_->Objects().Settings();
  struct Case {
    const char* text;
    float price;
  } cases[] = {{"0,15", 0.15f}, {"abc", 0.0f}, {" 1,5 EUR", 1.5f}};
  for (const Case& c : cases) {
    price->setText(QString::fromUtf8(c.text));
    ASSERT_TRUE(general.Apply());
    EXPECT_FLOAT_EQ(live.ChargeUnit, c.price) << c.text;
  }
  EXPECT_EQ(live.Port, 9u);
  EXPECT_EQ(live.Flags, kFlagShowCallerName | kFlagNotificationWindow);
}

// --- Transfers from the pages -------------------------------------------------

TEST_F(SettingsDialogTest, LoadAndTransmitOnThePagesChangeTheTelephoneSystem) {
  sim::SimConfig config = DeviceConfig();
  config.SetMsn(0, 0, "7001");
  config.SetMsn(0, 1, "7002");
  SetDiversion(config, 0, 2, "0305");
  device_->SetConfig(config);
  device_->ProgramExchangeDiversion(0, "7001", "0609");
  OpenDialog();

  ShowTab(CSettingsDlg::kMsns);
  Click(kLoadButton);
  EXPECT_EQ(MsnEdit(0, 0)->text(), QStringLiteral("7001"));
  EXPECT_EQ(Marks(0), "io i- --");
  QTest::keyClicks(MsnEdit(1, 0), QStringLiteral("8001"));
  QTest::mouseClick(Mark(1, 0, true), Qt::LeftButton);
  ClickBox(Msns().Control<QCheckBox>(1416));  // CLIR, extension 1
  Click(kTransmitButton);
  EXPECT_EQ(device_->PermanentConfig().Msn(1, 0), "8001");
  EXPECT_EQ(DeviceConfig().Msn(0, 0), "7001");
  // What a load reads back is what was sent.
  ClickBox(Msns().Control<QCheckBox>(1416));
  Click(kLoadButton);
  EXPECT_TRUE(Msns().Control<QCheckBox>(1416)->isChecked());
  EXPECT_EQ(Marks(1), "io -- --");

  ShowTab(CSettingsDlg::kDiversion);
  Click(kLoadButton);
  CDiversionPage& diversion = dialog_->Diversion();
  EXPECT_EQ(diversion.Control<QComboBox>(kFirstDivertType)->currentIndex(), 2);
  diversion.Control<QLineEdit>(kFirstDestination + 3)->setText("0301234");
  diversion.Control<QComboBox>(kFirstDivertType + 3)->setCurrentIndex(1);
  Click(kTransmitButton);
  EXPECT_EQ(device_->PermanentConfig().DiversionMode(3), 1);
  EXPECT_EQ(device_->PermanentConfig().DiversionNumber(3), "0301234");
  EXPECT_EQ(device_->PermanentConfig().DiversionMode(0), 2);

  ShowTab(CSettingsDlg::kExchangeDiversion);
  CExtDiversionPage& exchange = dialog_->ExchangeDiversion();
  Click(kLoadButton);
  ASSERT_TRUE(test::ProcessUntil(
      [&] { return exchange.Control<QComboBox>(kFirstExchangeMsn)->currentText() == "7001"; }));
  EXPECT_EQ(exchange.Control<QLineEdit>(kFirstExchangeDestination)->text(), "0609");
  EXPECT_EQ(exchange.Control<QComboBox>(kFirstExchangeType)->currentIndex(), 1);
  exchange.Control<QComboBox>(kFirstExchangeMsn + 1)->setCurrentText("8001");
  exchange.Control<QLineEdit>(kFirstExchangeDestination + 1)->setText("0708");
  exchange.Control<QComboBox>(kFirstExchangeType + 1)->setCurrentIndex(2);  // on busy
  Click(kTransmitButton);
  auto entries = device_->ExchangeDiversionEntries();
  auto has = [&](int kind, const std::string& msn, const std::string& to) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
      return e.kind == kind && e.msn == msn && e.destination == to;
    });
  };
  EXPECT_TRUE(has(0, "7001", "0609"));
  EXPECT_TRUE(has(1, "8001", "0708"));
  // The transmit loads the group again: the rows come back from the reports.
  ASSERT_TRUE(test::ProcessUntil(
      [&] { return exchange.Control<QComboBox>(kFirstExchangeMsn + 1)->currentText() == "8001"; }));
  EXPECT_EQ(exchange.Control<QComboBox>(kFirstExchangeType + 1)->currentIndex(), 2);
}

TEST_F(SettingsDialogTest, FactorySettingsAsksFirstAndThenResetsEveryGroup) {
  sim::SimConfig config = DeviceConfig();
  config.SetMsn(2, 0, "9001");
  SetDiversion(config, 0, 1, "0305");
  device_->SetConfig(config);
  device_->ProgramExchangeDiversion(0, "9001", "0101");
  OpenDialog();
  ShowTab(CSettingsDlg::kMsns);
  Click(kLoadButton);
  ASSERT_EQ(MsnEdit(2, 0)->text(), QStringLiteral("9001"));

  factoryAnswer_ = MessageResult::kNo;
  device_->ResetCounters();
  Click(kFactoryButton);
  EXPECT_EQ(Messages().back(), MessageId::kLoadFactorySettings);
  EXPECT_EQ(device_->SendsReceived(0x89), 0);
  EXPECT_EQ(DeviceConfig().Msn(2, 0), "9001");

  factoryAnswer_ = MessageResult::kYes;
  Click(kFactoryButton);
  EXPECT_EQ(device_->SendsReceived(0x89), 2);
  EXPECT_EQ(DeviceConfig().Msn(2, 0), "");
  EXPECT_EQ(DeviceConfig().DiversionMode(0), 255);
  EXPECT_TRUE(device_->ExchangeDiversionEntries().empty());
  // Each page shows its group as the telephone system now has it.
  EXPECT_EQ(MsnEdit(2, 0)->text(), QString());
  EXPECT_EQ(dialog_->Diversion().Control<QComboBox>(kFirstDivertType)->currentIndex(), 0);
  CExtDiversionPage& exchange = dialog_->ExchangeDiversion();
  EXPECT_TRUE(exchange.Control<QComboBox>(kFirstExchangeMsn)->currentText().isEmpty());
}

// A copy kept before a transmit, loaded into the pages from the list and
// transmitted, puts the earlier configuration back.
TEST_F(SettingsDialogTest, AKeptCopyLoadedIntoThePagesAndTransmittedRestoresTheConfiguration) {
  sim::SimConfig config = DeviceConfig();
  config.SetMsn(0, 0, "1111");
  config.SetMsn(1, 0, "2222#");
  config.groupCall[3] = 0;
  device_->SetConfig(config);
  const sim::SimConfig earlier = DeviceConfig();
  OpenDialog();
  ShowTab(CSettingsDlg::kMsns);
  Click(kLoadButton);
  MsnEdit(0, 0)->setText(QStringLiteral("3333"));
  Click(kTransmitButton);
  ASSERT_EQ(DeviceConfig().Msn(0, 0), "3333");

  int listed = 0;
  test::Soon([&] {
    auto* list = qobject_cast<CSnapshotListDlg*>(QApplication::activeModalWidget());
    if (!list) return;
    listed = list->List()->topLevelItemCount();
    EXPECT_EQ(list->List()->topLevelItem(0)->text(1), Text(StringId::kSnapshotBeforeTransmit));
    EXPECT_EQ(list->List()->topLevelItem(0)->text(2), Text(StringId::kTabMsns));
    QTest::mouseClick(list->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  Click(kSnapshotButton);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(Messages().back(), MessageId::kSnapshotLoaded);
  EXPECT_EQ(MsnEdit(0, 0)->text(), QStringLiteral("1111"));
  EXPECT_EQ(dialog_->CurrentPage(), CSettingsDlg::kMsns);
  Click(kTransmitButton);
  const sim::SimConfig now = DeviceConfig();
  EXPECT_EQ(now.msns, earlier.msns);
  EXPECT_EQ(now.groupCall, earlier.groupCall);
  EXPECT_EQ(now.clipClir, earlier.clipClir);
}

// --- The update page --------------------------------------------------------------

TEST_F(SettingsDialogTest, TheUpdatePageEvaluatesTheFileAndItsTransmitAsksFirst) {
  {
    std::ofstream file(dir_ / "c" / "nuevo.dat", std::ios::binary);
    file << ";KBQ-V2\r\n;0104\r\n:0300300002337A1E\r\n;block\r\n";
  }
  OpenWindow([](CSettings& settings) { settings.UpdateFile = "C:\\nuevo.dat"; });
  CSettingsDlg::Options options;
  options.serviceButtons = true;
  OpenDialog(options);
  ShowTab(CSettingsDlg::kUpdate);
  CUpdatePage& update = dialog_->Update();
  auto info = [&] { return update.Control<QLabel>(1721)->text(); };
  EXPECT_EQ(update.Control<QLabel>(1101)->text(), QStringLiteral("01.03.36"));
  EXPECT_EQ(info(),
            Text(StringId::kUpdateFileVersionPc) + "01.04." + Text(StringId::kUpdateRecommended));
  // A typed path is evaluated with the button beside it.
  update.Control<QLineEdit>(1600)->setText(QStringLiteral("C:\\falta.dat"));
  QTest::mouseClick(update.Control<QPushButton>(1183), Qt::LeftButton);
  EXPECT_EQ(info(), Text(StringId::kUpdateNoInformation));
  // Leaving the tab puts the stored file back.
  ShowTab(CSettingsDlg::kMsns);
  EXPECT_EQ(update.Control<QLineEdit>(1600)->text(), QStringLiteral("C:\\nuevo.dat"));
  ShowTab(CSettingsDlg::kUpdate);

  // Browse takes the chosen file and evaluates it.
  {
    std::ofstream other(dir_ / "otro.dat", std::ios::binary);
    other << ";KBQ-USB\r\n;0200\r\n;block\r\n";
  }
  test::Soon([&] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!files) return;
    files->selectFile(QString::fromStdString((dir_ / "otro.dat").string()));
    QMetaObject::invokeMethod(files, "accept");
  });
  QTest::mouseClick(update.Control<QPushButton>(1601), Qt::LeftButton);
  EXPECT_EQ(update.Control<QLineEdit>(1600)->text().toStdString(), (dir_ / "otro.dat").string());
  EXPECT_EQ(info(), Text(StringId::kUpdateNotValidPc));

  // The service buttons reach the telephone system.
  QTest::mouseClick(update.Control<QPushButton>(1605), Qt::LeftButton);
  QTest::mouseClick(update.Control<QPushButton>(1607), Qt::LeftButton);
  EXPECT_EQ(device_->ServiceTests(), (std::vector<int>{0x61, 0x60}));

  // The update asks first; not answered yes, it sends nothing (the update
  // itself: update_page_test).
  device_->ResetCounters();
  Click(kTransmitButton);
  EXPECT_EQ(Messages().back(), MessageId::kRunUpdate);
  EXPECT_EQ(device_->SendsReceived(0x90), 0);

  Click(kOk);
  EXPECT_EQ(window_->Objects().Settings().UpdateFile, (dir_ / "otro.dat").string());
}

TEST_F(SettingsDialogTest, TheServiceButtonsNeedTheHiddenSwitch) {
  CUpdatePage& update = OpenDialog().Update();
  ShowTab(CSettingsDlg::kUpdate);
  for (int id : {1605, 1606, 1607}) EXPECT_FALSE(update.Control(id)->isVisible()) << id;
}

}  // namespace
}  // namespace lumo
