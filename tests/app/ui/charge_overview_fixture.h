/*
 * Sets up one running program per test: a simulated device behind a linked port, a temporary
 * folder standing in for drive C, and a hook that records each message and answers it. The
 * constructor prepares all of that; the window and the overview come later, through OpenWindow()
 * and OpenOverview(), so a test can fill the tables in between. The list readers take their texts
 * from the overview's view model, as a user would see them. The message list and the queued
 * answers are shared with the hook under one mutex.
 */
#pragma once

// The charge overview's tests on real widgets (offscreen): the main window's
// objects against the simulated telephone system on a pseudo-terminal (COM2),
// its settings and files in a temporary folder, local times in a fixed zone,
// and the program's message dialog answered by a hook.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/event_pump_clock.h"
#include "app/ui/charge_list_model.h"
#include "app/ui/charge_list_page.h"
#include "app/ui/charge_overview_dialog.h"
#include "app/ui/main_dialog.h"
#include "app/ui/message_dialog.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/records/charge_test_data.h"
#include "tests/support/id_printers.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/program_ui.h"

namespace lumo::test {

// The telephone system's date: 15 March 2024.
inline sim::SimOptions InMarch2024() {
  sim::SimOptions options;
  options.fixedDate = sim::DeviceDate{2024, 3, 15, 10, 0};
  return options;
}

class ChargeOverviewFixture : public ::testing::Test {
 protected:
  explicit ChargeOverviewFixture(sim::SimOptions options = InMarch2024())
      : scaled_(10),
        clock_(scaled_, PaintPump::Run),
        scope_(clock_),
        programUi_(UiServices{&dialogs_, &dialogs_}) {
    dialogs_.SetHoldWhile(PaintPump::Running);
    // LUMO_DRIVE_C points here, so a file the program writes to C:\Importes.txt is found as
    // c/Importes.txt in the temporary folder.
    std::filesystem::create_directories(dir_ / "c");
    setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
    ports_ = std::make_unique<PtyLink>(7);
    device_ = std::make_unique<sim::SimDevice>(std::move(options));
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    // The 2 has to agree with settings.Port in OpenWindow(), or the program would talk to a port
    // without the simulator.
    EXPECT_TRUE(ports_->LinkAlso(2, simulator_->SlavePath()));
    dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
      std::unique_lock lock(mutex_);
      messages_.push_back(dialog.Message());
      // With one queued answer and two messages, the first message takes the answer and the second
      // gets OK.
      if (answers_.empty()) return MessageResult::kOk;
      std::function<MessageResult()> answer = std::move(answers_.front());
      answers_.pop_front();
      // The answer runs unlocked because it may itself call Messages() or Answer(); these take the
      // same non-recursive mutex and would deadlock.
      lock.unlock();
      return answer();
    });
  }
  // The members would be destroyed in this same order anyway, but only after this body. Resetting
  // them here lets the window and overview go while LUMO_DRIVE_C is still set, and the simulator
  // before the device it was built on.
  ~ChargeOverviewFixture() override {
    dialog_.reset();
    window_.reset();
    simulator_.reset();
    device_.reset();
    ports_.reset();
    unsetenv("LUMO_DRIVE_C");
  }

  // Must run before Charges(), Store() or StoreAddress(), which use window_ without a check.
  void OpenWindow() {
    MainObjects::Options options;
    options.registryPath = (dir_ / "registry.reg").string();
    options.snapshotFolder = (dir_ / "snapshots").string();
    options.adjustSettings = [](CSettings& settings, bool) {
      settings.Port = 2;
      settings.ChargeUnit = 0.12f;
    };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    QCoreApplication::processEvents();
  }

  ChargeTable& Charges() { return window_->Objects().Charges(); }
  void Store(const std::vector<ChargeRecord>& calls) {
    // A failed ASSERT leaves only this function: the remaining calls are not stored, but the test
    // itself goes on.
    for (const ChargeRecord& c : calls) ASSERT_TRUE(Charges().Append(c));
  }
  void StoreAddress(const std::string& designation, const std::string& telephone,
                    const std::string& fax = {}) {
    AddressRecord r;
    r[AddressRecord::kDesignation] = designation;
    r[AddressRecord::kTelephone] = telephone;
    r[AddressRecord::kFax] = fax;
    ASSERT_EQ(window_->Objects().Addresses().Append(r), AddressTable::kStored);
  }
  // The telephone system's unit counters since its last clearing.
  void SetDeviceUnits(const std::array<std::uint32_t, 4>& units) {
    const sim::DeviceDate today{2024, 3, 15, 10, 0};
    sim::SimCharges charges(today);
    // Index 0 is extension 1. With {4, 4, 10, 0} and stored calls of 4, 1 and 10 units, extension
    // 2 is 3 units ahead of the table.
    for (int e = 0; e < 4; ++e) charges.AddCall(e, units[static_cast<std::size_t>(e)], today);
    device_->SetCharges(charges);
  }

  // The overview over the main window, shown and active.
  ChargeOverviewDialog& OpenOverview() {
    if (!window_) OpenWindow();
    dialog_ = std::make_unique<ChargeOverviewDialog>(*window_);
    dialog_->show();
    QApplication::setActiveWindow(dialog_.get());
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    QCoreApplication::processEvents();
    return *dialog_;
  }

  QTreeView* ListView() { return dialog_->ListPage().View(); }
  QAbstractItemModel* ListModel() { return ListView()->model(); }
  int Rows() { return ListModel()->rowCount(); }
  std::string Cell(int row, int column) {
    return ToStd(ListModel()->index(row, column).data().toString());
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int r = 0; r < Rows(); ++r) texts.push_back(Cell(r, column));
    return texts;
  }
  std::vector<long> ItemData() {
    std::vector<long> ids;
    for (int r = 0; r < Rows(); ++r) {
      ids.push_back(static_cast<long>(
          ListModel()->index(r, 0).data(ChargeListModel::kItemDataRole).toLongLong()));
    }
    return ids;
  }
  std::string Label(int id) { return ToStd(dialog_->Control<QLabel>(id)->text()); }

  // Answers the next messages in turn (the rest with OK).
  void Answer(std::function<MessageResult()> answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  void Answer(MessageResult result) {
    Answer([result] { return result; });
  }
  MessageList Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Leaves queued answers in place; they still apply to the next messages.
  void ClearMessages() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

  // Declaration order matters from here on: clock_ is built from scaled_, scope_ from clock_,
  // programUi_ from dialogs_, and dir_ from temp_.
  ScaledClock scaled_;
  EventPumpClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  TempFolder temp_;
  std::filesystem::path dir_{temp_.Path()};
  std::mutex mutex_;
  MessageList messages_;
  std::deque<std::function<MessageResult()>> answers_;
  std::unique_ptr<PtyLink> ports_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
  std::unique_ptr<ChargeOverviewDialog> dialog_;
};

}  // namespace lumo::test
