// The update page's transmit on real widgets (offscreen): the firmware update
// of the simulated telephone system on a pseudo-terminal, with an update file
// made by srec_cat; the page, the about box and the update log show the
// outcome.
#include "app/ui/update_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <mutex>

#include "app/event_pump_clock.h"
#include "app/ui/about_dialog.h"
#include "app/ui/main_dialog.h"
#include "app/ui/message_dialog.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/update_log_dialog.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/id_printers.h"
#include "tests/support/pty_link.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/update/update_fixtures.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Numbers by which the tests find the widgets. Control() takes them directly; the about box's
// label is searched by its number written out as object name.
constexpr int kTransmitButton = 1182;
constexpr int kVersion = 1101;
constexpr int kLastUpdate = 1604;
constexpr int kInformation = 1721;
constexpr int kProgress = 1602;
constexpr int kUpdateLogButton = 1617;
constexpr int kAboutFirmware = 1106;

// Joins a simulated telephone system, a main window and the settings dialog in one process. The
// simulator's pseudo-terminal is linked as port 2, message boxes are answered by a hook, and
// settings, drive C and the update log lie in a temporary folder.
class UpdatePageTest : public ::testing::Test {
 protected:
  UpdatePageTest()
      : scaled_(10),
        clock_(scaled_, PaintPump::Run),
        scope_(clock_),
        programUi_(UiServices{&dialogs_, &dialogs_}) {
    dialogs_.SetHoldWhile(PaintPump::Running);
    fs::create_directories(dir_ / "c");
    device_ = std::make_unique<sim::SimDevice>();
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    // The port number must match the one OpenUpdatePage() puts into the settings.
    EXPECT_TRUE(ports_.LinkAlso(2, simulator_->SlavePath()));
    // Stands in for the user: each message is noted and answered at once. The question whether to
    // run the update needs a yes, or nothing would be transmitted; other messages get OK.
    dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
      std::lock_guard lock(mutex_);
      messages_.push_back(dialog.Message());
      return dialog.Message() == MessageId::kRunUpdate ? MessageResult::kYes : MessageResult::kOk;
    });
  }
  // Ends each object before the one it relies on: the dialog uses the window's objects, and the
  // simulator runs on the device. The clock and the environment variables are members declared
  // earlier, so they outlast the windows.
  ~UpdatePageTest() override {
    dialog_.reset();
    window_.reset();
    simulator_.reset();
    device_.reset();
  }

  // The returned page belongs to dialog_ and is valid only as long as that dialog exists.
  CUpdatePage& OpenUpdatePage() {
    MainObjects::Options options;
    options.registryPath = (dir_ / "registry.reg").string();
    options.snapshotFolder = (dir_ / "snapshots").string();
    options.adjustSettings = [](CSettings& settings, bool) {
      settings.Port = 2;
      // Drive C is the folder "c" of the temporary folder, set through LUMO_DRIVE_C, so this names
      // the file the test writes to dir_ / "c".
      settings.UpdateFile = "C:\\nuevo.dat";
    };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    dialog_ =
        std::make_unique<CSettingsDlg>(window_->Objects(), CSettingsDlg::Options{}, window_.get());
    dialog_->show();
    dialog_->Tabs()->setCurrentIndex(CSettingsDlg::kUpdate);
    QCoreApplication::processEvents();
    return dialog_->Update();
  }
  // Returns a copy taken under the lock, which the message hook also holds while adding to the
  // list.
  MessageList Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The order of these members matters: the pump clock is built on the scaled clock, and the scope
  // on the pump clock. Further down, dir_ needs temp_, and both environment variables need dir_.
  ScaledClock scaled_;
  EventPumpClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  test::ScopedEnv drive_{"LUMO_DRIVE_C", (dir_ / "c").c_str()};
  test::ScopedEnv log_{"LUMO_UPDATE_LOG", (dir_ / "update.log").c_str()};
  std::mutex mutex_;
  MessageList messages_;
  test::PtyLink ports_{7};
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
  std::unique_ptr<CSettingsDlg> dialog_;
};

TEST_F(UpdatePageTest, TransmitUpdatesTheTelephoneSystemAndThePageShowsTheNewVersion) {
  // The file holds two firmware images, which is why two completed blocks are expected below. Its
  // version 01.04.00 is above the simulator's 01.03.36, so the page recommends the update.
  ASSERT_FALSE(test::MakeUpdateFile((dir_ / "c").string(), "nuevo.dat", "KBQ-V2", "010400",
                                    {test::FirmwareImage(700, "01.04.00", 1),
                                     test::FirmwareImage(300, "01.04.00", 2)})
                   .empty())
      << "srec_cat (Debian package srecord) is needed";
  CUpdatePage& page = OpenUpdatePage();
  EXPECT_EQ(page.Control<QLabel>(kVersion)->text(), QStringLiteral("01.03.36"));
  EXPECT_TRUE(
      page.Control<QLabel>(kInformation)->text().endsWith(Text(StringId::kUpdateRecommended)));

  // The progress bar moves while the records go out, and the windows are
  // painted meanwhile.
  int highest = 0;
  // The bar is back at 0 when the transmit ends, so its highest value has to be caught on the way.
  QObject::connect(page.Control<QProgressBar>(kProgress), &QProgressBar::valueChanged,
                   [&](int value) { highest = std::max(highest, value); });
  // The click returns only after the whole update has run, so the results are checked without
  // waiting. The button belongs to the dialog, not to the page.
  QTest::mouseClick(dialog_->Control<QPushButton>(kTransmitButton), Qt::LeftButton);

  // The exact list also proves that no error message came between the question and the final
  // notice.
  EXPECT_EQ(Messages(), (MessageList{MessageId::kRunUpdate, MessageId::kUpdateFinished}));
  EXPECT_EQ(device_->UpdateBlocksCompleted(), 2);
  EXPECT_EQ(device_->FirmwareVersion(), "01.04.00");
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(page.Control<QProgressBar>(kProgress)->value(), 0);
  EXPECT_EQ(page.Control<QLabel>(kInformation)->text(), Text(StringId::kUpdateSucceeded));
  EXPECT_EQ(page.Control<QLabel>(kVersion)->text(), QStringLiteral("01.04.00"));
  EXPECT_EQ(page.Control<QLabel>(kLastUpdate)->text().size(), 19);
  EXPECT_EQ(window_->Objects().Settings().Version, "01.04.00");

  // The about box names the new firmware.
  CAboutDlg about(window_.get());
  EXPECT_TRUE(about.findChild<QLabel*>(QString::number(kAboutFirmware))
                  ->text()
                  .contains(QStringLiteral("01.04.00")));

  // The update log shows the update.
  bool shown = false;
  // Has to be scheduled before the click, because the click does not return while the modal log is
  // open. If no log is the active window, the callback gives up and the flag stays false.
  test::Soon([&] {
    auto* log = qobject_cast<CUpdateLogDlg*>(QApplication::activeModalWidget());
    if (!log) return;
    shown = true;
    EXPECT_EQ(log->List()->topLevelItemCount(), 1);
    // EXPECT_EQ does not stop on a mismatch, and an empty list would give a null row here.
    if (log->List()->topLevelItemCount() == 1) {
      QTreeWidgetItem* row = log->List()->topLevelItem(0);
      EXPECT_EQ(row->text(5), QStringLiteral("01.04.00"));
      EXPECT_EQ(row->text(6), Text(StringId::kUpdateLogDone));
    }
    // Closes the log, which lets the click below return.
    log->accept();
  });
  QTest::mouseClick(page.Control<QPushButton>(kUpdateLogButton), Qt::LeftButton);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace lumo
