/*
 * Drives the address book of the main window as a user would and compares the list, the table, the
 * speed dial directory and the configuration held by a simulated telephone system. AddressBookTest
 * owns all these parts; a test that needs the telephone system calls StartDevice before
 * OpenWindow, fills the table or the directory and then lets the model fill itself. Dialogs run
 * their own event loop, so their handling is prepared with WhenModal before the action that opens
 * them, while message boxes go to a hook that records them and returns answer_. Other tests work
 * on a single dialog, print to a PDF file, or post call events and watch the notification window,
 * the report and a private D-Bus service.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "addressbook/speed_dial_directory.h"
#include "app/ui/address_book_commands.h"
#include "app/ui/address_dialog.h"
#include "app/ui/address_list_model.h"
#include "app/ui/address_rename_delegate.h"
#include "app/ui/address_search_dialog.h"
#include "app/ui/call_notification_dialog.h"
#include "app/ui/call_notifier.h"
#include "app/ui/desktop_notifier.h"
#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"
#include "app/ui/message_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/settings_page.h"
#include "app/ui/speed_dial_in_use_dialog.h"
#include "app/ui/window_event_poster.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/app/ui/qt_test_environment.h"
#include "tests/support/id_printers.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/program_ui.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Runs act on the first modal dialog of type T that opens (polled by a timer,
// as the code under test runs the dialog's own loop).
template <typename T>
void WhenModal(std::function<void(T&)> act) {
  // Call WhenModal before the action that opens the dialog, as that action returns only when the
  // dialog is closed. act therefore has to close it, or the test hangs. A modal window of another
  // type is passed over and the polling goes on.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before act runs: act may process events itself, and the timer would then fire
      // again for the same dialog. It is deleted later because its own signal is still being
      // handled.
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start(10);
}

template <typename T = QWidget>
T* Find(const QWidget& dialog, int id) {
  // The controls carry their numeric id as object name. The result is nullptr if no child has both
  // that name and the type T.
  return dialog.findChild<T*>(QString::number(id));
}

// The main window with its address book against the simulated telephone
// system (COM2), with real tables in a temporary folder. Messages are
// recorded by their short text and answered with answer_.
class AddressBookTest : public ::testing::Test {
 protected:
  AddressBookTest() : clock_(10), scope_(clock_), programUi_(UiServices{&dialogs_, &dialogs_}) {
    fs::create_directories(dir_ / "c");
    // Points drive C into the folder of this test. The destructor takes the variable away again,
    // so that it does not reach the next test.
    setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
    ports_ = std::make_unique<test::PtyLink>(7);
    // The hook gets each message instead of a user. It keeps the short text and the longer
    // explanation from label 1702 at the same index of the two lists.
    dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
      std::lock_guard lock(mutex_);
      messages_ << dialog.ShortText();
      explanations_ << dialog.findChild<QLabel*>("1702")->text();
      return answer_;
    });
  }
  ~AddressBookTest() override {
    // The window goes first, as it uses the line to the device, and the simulator goes before the
    // device it refers to. This is the order the members would be destroyed in anyway; it is
    // spelled out so that all are gone before the environment variable is.
    window_.reset();
    simulator_.reset();
    device_.reset();
    ports_.reset();
    unsetenv("LUMO_DRIVE_C");
  }

  void StartDevice() {
    device_ = std::make_unique<sim::SimDevice>(sim::SimOptions{});
    simulator_ = std::make_unique<sim::PtySimulator>(*device_);
    // Links port 2 to the simulator's end of the pseudo-terminal. The tests do this before
    // OpenWindow, so the window finds the device when it initialises.
    ASSERT_TRUE(ports_->LinkAlso(2, simulator_->SlavePath()));
    device_->SetFrameObserver(
        [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          // Keeps only frames sent by the PC with this code. The first data byte is no part of the
          // number, so a frame needs at least two bytes.
          if (!fromPc || code != 0x80 || data.size() < 2) return;
          std::string number(data.begin() + 1, data.end());
          std::lock_guard lock(mutex_);
          // Passing c_str() ends the number at the first zero byte, so padding behind it does not
          // get into the comparison.
          dialled_.push_back(number.c_str());
        });
  }

  void OpenWindow(unsigned flags = 0, std::function<void(CSettings&)> adjust = {}) {
    MainObjects::Options options;
    options.registryPath = (dir_ / "registry.reg").string();
    // The flags are set before adjust runs, so a test can still change them along with the other
    // settings.
    options.adjustSettings = [flags, adjust](CSettings& settings, bool) {
      settings.Flags = flags;
      if (adjust) adjust(settings);
    };
    window_ = std::make_unique<CMainDlg>(options);
    dialogs_.SetMainWindow(window_.get());
    window_->Initialise();
    window_->show();
    // Delivers the events that show() has queued, so the tests start with a window that is laid
    // out and can be clicked.
    QCoreApplication::processEvents();
    book_ = window_->findChild<AddressBookCommands*>();
    ASSERT_NE(book_, nullptr);
  }

  // Writes straight to the table, past the dialog and the list, so a test that needs the row calls
  // Model().Fill() afterwards. A record is appended at the end, so the count is also its record
  // number, which the tests use to select, read and check it.
  long Add(const std::string& designation, const std::string& telephone) {
    AddressRecord record;
    record[AddressRecord::kDesignation] = designation;
    record[AddressRecord::kTelephone] = telephone;
    EXPECT_EQ(Table().Append(record), AddressTable::kStored);
    return Table().RecordCount();
  }
  AddressTable& Table() { return window_->Objects().Addresses(); }
  SpeedDialDirectory& SpeedDials() { return window_->Objects().SpeedDials(); }
  AddressListModel& Model() { return book_->Model(); }
  QTreeView* List() { return book_->List(); }
  // The item data of an address is its record number. A speed dial without an address has -(slot +
  // 1) instead, so slot 7 is -8 and cannot be confused with a record. The result is -1 when
  // nothing in the list has that data.
  int Row(long itemData) { return Model().RowOf(itemData); }
  void Select(long itemData) {
    // Makes the row current and selects all its columns, as a click by the user does; the commands
    // then act on it.
    List()->selectionModel()->setCurrentIndex(
        Model().index(Row(itemData), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  QStringList Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> Dialled() {
    std::lock_guard lock(mutex_);
    return dialled_;
  }
  // The texts of column 0 from the top.
  QStringList Names() {
    QStringList names;
    for (int row = 0; row < Model().rowCount(); ++row) {
      names << Model().index(row, 0).data().toString();
    }
    return names;
  }

  // scope_ is built from clock_ and programUi_ from dialogs_, so each pair has to stay in this
  // order.
  ScaledClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  test::TempFolder temp_;
  fs::path dir_{temp_.Path()};
  // Guards the recorded messages and dialled numbers. Messages() and Dialled() copy them under the
  // lock, so a test can go on comparing while new ones arrive.
  std::mutex mutex_;
  QStringList messages_;
  QStringList explanations_;
  MessageResult answer_ = MessageResult::kOk;
  std::vector<std::string> dialled_;
  std::unique_ptr<test::PtyLink> ports_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
  // Belongs to window_ and is looked up again by each OpenWindow, so it must not be used after
  // window_ has been reset.
  AddressBookCommands* book_ = nullptr;
};

// The user adds an address with a speed dial through the button and the
// dialog: the list shows it with the speed dial image, and the telephone
// system holds the number and was told to store it permanently.
TEST_F(AddressBookTest, ANewAddressWithASpeedDialReachesTheListAndTheTelephoneSystem) {
  StartDevice();
  OpenWindow();
  // A model reset makes a view drop its selection and current row, so a single new address has to
  // come as an inserted row.
  int resets = 0;
  QObject::connect(&Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  WhenModal<AddressDialog>([](AddressDialog& dialog) {
    QTest::keyClicks(Find<QLineEdit>(dialog, 1120), QStringLiteral("Ana P"));
    Find<QLineEdit>(dialog, 1120)->insert(QStringLiteral("érez"));  // beyond the keys QTest types
    QTest::keyClicks(Find<QLineEdit>(dialog, 1128), QStringLiteral("030 1234-56"));
    Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->click();
    EXPECT_TRUE(Find(dialog, AddressDialog::kSpeedDialNumber)->isEnabled());
    // The number shown is the slot plus 50: slot 0 is 50 and slot 39, the last, is 89. All slots
    // are free here, so the first is offered.
    EXPECT_EQ(Find<QLineEdit>(dialog, AddressDialog::kSpeedDialNumber)->text(), "50");
    // Button 1 is OK in these dialogs and button 2 closes or cancels.
    Find<QPushButton>(dialog, 1)->click();
  });
  QTest::mouseClick(window_->Control<QPushButton>(ControlId::kNewAddress), Qt::LeftButton);
  ASSERT_EQ(Model().rowCount(), 1);
  const QModelIndex row = Model().index(0, 0);
  EXPECT_EQ(row.data().toString(), QStringLiteral("Ana Pérez"));
  EXPECT_EQ(Model().index(0, 1).data().toString(), QStringLiteral("030 1234-56"));
  EXPECT_EQ(Model().index(0, 2).data().toString(), QStringLiteral("50"));
  // The image adds up from two marks: 1 for an address marked as deleted and 2 for one with a
  // speed dial. A marked address with a speed dial has 3, and so has a speed dial row without an
  // address.
  EXPECT_EQ(row.data(kAddressImageRole).toInt(), 2);
  EXPECT_FALSE(row.data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(resets, 0) << "the row came alone";
  // The telephone system gets only the digits: "030 1234-56" arrives as "030123456", while the
  // list keeps the text as typed.
  EXPECT_EQ(device_->Config().SpeedDial(0), "030123456");
  EXPECT_EQ(device_->PermanentConfig().SpeedDial(0), "030123456");
  EXPECT_TRUE(Messages().isEmpty()) << ToStd(Messages().join('|'));
}

// The clash dialog's three answers, with 50 and 51 taken (and with every
// number taken).
struct ClashCase {
  const char* name;
  // 1 to 3, in the order of the radio buttons, whose ids are 1759 plus the answer.
  int answer;
  // Takes all 40 slots instead of the first two, so there is no free number to fall back on.
  bool full;
  int slot;  // -2: the dialog stays open
  // Whether a message tells the user which number was chosen instead.
  bool note;
};

// Neither a window nor a device is opened here. The base class serves for its message hook, and
// the dialog works on a directory of the test's own.
class ClashTest : public AddressBookTest, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(ClashTest, TheAnswerDecidesTheSlot) {
  const ClashCase& c = GetParam();
  SpeedDialDirectory directory;
  // Slot 0 gets 04090 and slot 1 gets 04091; the first of them is the number the clash dialog has
  // to show for 50.
  for (int slot = 0; slot < (c.full ? 40 : 2); ++slot)
    directory.SetNumber(slot, "0409" + std::to_string(slot));
  AddressRecord record;
  // Passed to the dialog by reference: -1 goes in as no speed dial, and the slot is written back
  // only when the dialog is accepted.
  int slot = -1;
  AddressDialog dialog(record, directory, slot, {});
  Find<QLineEdit>(dialog, 1120)->setText(QStringLiteral("Bea"));
  Find<QLineEdit>(dialog, 1128)->setText(QStringLiteral("0301111"));
  Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->setChecked(true);
  // Entered by hand because the clash needs a number that is taken, which the dialog would not
  // offer by itself.
  Find<QLineEdit>(dialog, AddressDialog::kSpeedDialNumber)->setText(QStringLiteral("50"));
  QString data;
  WhenModal<SpeedDialInUseDialog>([&](SpeedDialInUseDialog& clash) {
    data = Find<QLabel>(clash, SpeedDialInUseDialog::kDataText)->text();
    // The choice that overwrites nothing is the preset one.
    EXPECT_TRUE(Find<QRadioButton>(clash, SpeedDialInUseDialog::kNextFreeRadio)->isChecked());
    Find<QRadioButton>(clash, 1759 + c.answer)->click();
    Find<QPushButton>(clash, 1)->click();
  });
  // Runs the clash dialog's loop inside, so it returns only after the handler above has pressed OK
  // there.
  dialog.accept();
  EXPECT_EQ(data, QStringLiteral("Marcación abreviada 50.\nNúmero utilizado 04090.\n"
                                 "Sustituir por el número 0301111."));
  if (c.slot == -2) {
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The refused dialog must not have touched the caller's slot, as the user may still cancel.
    EXPECT_EQ(slot, -1);
  } else {
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(record[AddressRecord::kDesignation], "Bea");
  }
  EXPECT_EQ(Messages(), c.note ? QStringList{QStringLiteral("Memoria de marcación abreviada #52")}
                               : QStringList{});
}

// With slots 0 and 1 taken, the next free one is slot 2, which the message names as 52. With none
// free, the same answer keeps the entered number: slot 0 is returned, as for Overwrite, and no
// message is shown.
INSTANTIATE_TEST_SUITE_P(Answers, ClashTest,
                         ::testing::Values(ClashCase{"NextFree", 1, false, 2, true},
                                           ClashCase{"Overwrite", 2, false, 0, false},
                                           ClashCase{"ChooseAnother", 3, false, -2, false},
                                           ClashCase{"NextFreeWithNoneFree", 1, true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What OK refuses, and what it takes.
struct InputCase {
  const char* name;
  const char* designation;
  const char* company;
  const char* telephone;
  bool speedDial;
  const char* code;
  const char* message;  // nullptr: accepted
  // Looked at only when the input is accepted: the code less 50, or -1 without a speed dial.
  int slot;
};

class AddressInputTest : public AddressBookTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(AddressInputTest, OkChecksTheInput) {
  const InputCase& c = GetParam();
  SpeedDialDirectory directory;
  AddressRecord record;
  int slot = -1;
  AddressDialog dialog(record, directory, slot, {"X.75", "V.110"});
  Find<QLineEdit>(dialog, 1120)->setText(QString::fromUtf8(c.designation));
  Find<QLineEdit>(dialog, 1121)->setText(QString::fromUtf8(c.company));
  Find<QLineEdit>(dialog, 1128)->setText(QString::fromUtf8(c.telephone));
  Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->setChecked(c.speedDial);
  Find<QLineEdit>(dialog, AddressDialog::kSpeedDialNumber)->setText(QString::fromUtf8(c.code));
  dialog.accept();
  if (c.message) {
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // value(0) gives an empty string when no message came, so the check fails instead of reading
    // past the list.
    EXPECT_EQ(Messages().value(0), QString::fromUtf8(c.message));
  } else {
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << ToStd(Messages().join('|'));
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(record[AddressRecord::kTelephone], c.telephone);
    // The test sets no protocol, so this is what the dialog stores by default.
    EXPECT_EQ(record[AddressRecord::kTransferProtocol], "A");
  }
}

// 49 and 90 lie just outside the range, 50 and 89 are its ends and give slots 0 and 39. A
// telephone number needs at least one digit, with or without a speed dial. A missing designation
// is refused only when there is no speed dial; with a company but no designation the dialog asks
// first, and the fixture's answer, kOk, lets it pass with slot 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressInputTest,
    ::testing::Values(
        InputCase{"NumberWithoutDigits", "Ana", "", "abc -", false, "50",
                  "Número de llamada no válido.", 0},
        InputCase{"NoDigitsWithSpeedDial", "Ana", "", "   ", true, "50",
                  "Número de llamada no válido.", 0},
        InputCase{"NoDesignation", "", "", "0301", false, "50", "No indicar designación.", 0},
        InputCase{"Code49", "Ana", "", "0301", true, "49", "Marcación abreviada no válida.", 0},
        InputCase{"Code90", "Ana", "", "0301", true, "90", "Marcación abreviada no válida.", 0},
        InputCase{"Code50", "Ana", "", "0301", true, "50", nullptr, 0},
        InputCase{"Code89", "Ana", "", "0301", true, "89", nullptr, 39},
        InputCase{"OnlyTheSpeedDial", "", "", "0301", true, "55", nullptr, 5},
        InputCase{"CompanyWithoutDesignation", "", "ACME", "0301", true, "52", nullptr, 2},
        InputCase{"NoSpeedDial", "Ana", "", "0301", false, "50", nullptr, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressBookTest, AnAddressWithoutDesignationAsksWhetherOnlyTheSpeedDialGoesOn) {
  SpeedDialDirectory directory;
  AddressRecord record;
  int slot = -1;
  AddressDialog dialog(record, directory, slot, {});
  Find<QLineEdit>(dialog, 1121)->setText(QStringLiteral("ACME"));
  Find<QLineEdit>(dialog, 1128)->setText(QStringLiteral("0301"));
  Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->setChecked(true);
  // The counterpart of the case CompanyWithoutDesignation: the same question, but this answer
  // keeps the dialog open.
  answer_ = MessageResult::kCancel;
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Dirección incompleta.")});
}

TEST_F(AddressBookTest, TheDialogShowsTheSlotAndStepsToFreeNumbers) {
  SpeedDialDirectory directory;
  directory.SetNumber(7, "0407");
  directory.SetNumber(8, "0408");
  AddressRecord record;
  int slot = 7;
  AddressDialog dialog(record, directory, slot, {"X.75", "V.110"});
  auto* code = Find<QLineEdit>(dialog, AddressDialog::kSpeedDialNumber);
  // The record is empty, so everything shown comes from slot 7: 7 + 50 = 57, its number 0407 and
  // the ticked box.
  EXPECT_EQ(code->text(), "57");
  EXPECT_EQ(Find<QLineEdit>(dialog, 1128)->text(), "0407") << "the slot's number";
  EXPECT_TRUE(Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->isChecked());
  EXPECT_EQ(Find<QComboBox>(dialog, AddressDialog::kTerminalMode)->count(), 2);
  dialog.StepUp();
  EXPECT_EQ(code->text(), "59") << "58 is taken";
  // Back down from 59 both 58 and 57 are passed over. The slot the dialog was opened with still
  // counts as taken, since the directory holds a number there.
  dialog.StepDown();
  EXPECT_EQ(code->text(), "56");
  code->setText(QStringLiteral("50"));
  dialog.StepDown();
  EXPECT_EQ(code->text(), "50") << "none below";
  QWidget* arrows = Find(dialog, AddressDialog::kSpeedDialArrows);
  // The small arrow buttons and the Up key in the field have to step in the same way: 50, 51, 52.
  arrows->findChild<QToolButton*>("up")->click();
  EXPECT_EQ(code->text(), "51");
  QTest::keyClick(code, Qt::Key_Up);
  EXPECT_EQ(code->text(), "52");
  Find<QCheckBox>(dialog, AddressDialog::kSpeedDialBox)->setChecked(false);
  EXPECT_FALSE(code->isEnabled());
  EXPECT_FALSE(arrows->isEnabled());
}

// The list at start: addresses with a telephone number, their speed dials,
// and the slots no address shows as rows of their own.
TEST_F(AddressBookTest, TheListShowsAddressesAndSpeedDialsAndSortsByEveryColumn) {
  StartDevice();
  OpenWindow();
  const long ana = Add("ana", "0302222");
  const long bea = Add("Bea", "0301111");
  // Has no telephone number, so it must not appear in the list below.
  Add("Sin número", "");
  const long carla = Add("Carla", "0301111");  // the same number: the same speed dial
  SpeedDials().SetNumber(1, "0301111");
  SpeedDials().SetNumber(7, "0407777");
  Model().Fill();
  // This first order differs from the one a click on column 0 gives: "ana" is first here and last
  // there.
  EXPECT_EQ(Names(), (QStringList{"ana", "Bea", "Carla", "Marcación abreviada 57"}));
  EXPECT_EQ(Model().index(Row(bea), 2).data().toString(), "51");
  // Bea and Carla share one telephone number, so slot 1 is shown in both rows and gets no row of
  // its own. Slot 7 matches no address and therefore does.
  EXPECT_EQ(Model().index(Row(carla), 2).data().toString(), "51");
  EXPECT_EQ(Model().index(Row(-8), 2).data().toString(), "57");
  EXPECT_EQ(Model().index(Row(-8), 0).data(kAddressImageRole).toInt(), 3);

  auto sortBy = [&](int column) {
    // Clicks five pixels inside the left edge of the section, which is found by its position, so
    // other column widths do no harm.
    QTest::mouseClick(List()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(List()->header()->sectionViewportPosition(column) + 5, 5));
  };
  sortBy(2);
  // Rows without a speed dial go to the end, so ana comes last although its cell is empty. Bea and
  // Carla, both 51, stay in their order.
  EXPECT_EQ(Names(), (QStringList{"Bea", "Carla", "Marcación abreviada 57", "ana"}));
  sortBy(0);  // byte by byte: capitals first
  EXPECT_EQ(Names(), (QStringList{"Bea", "Carla", "Marcación abreviada 57", "ana"}));
  sortBy(1);
  EXPECT_EQ(Names().first(), "Bea");
  EXPECT_EQ(Names().last(), "Marcación abreviada 57");
  sortBy(1);  // again: still ascending
  EXPECT_EQ(Names().last(), "Marcación abreviada 57");
  (void)ana;
}

TEST_F(AddressBookTest, TheDeleteMarkAsksAndClearsTheSpeedDialInTheTelephoneSystem) {
  StartDevice();
  OpenWindow();
  const long ana = Add("Ana", "0301111");
  // Slot 0 holds Ana's number and belongs to her row. Slot 3 matches no address and gets a row of
  // its own, with the item data -4.
  SpeedDials().SetNumber(0, "0301111");
  SpeedDials().SetNumber(3, "0403333");
  Model().Fill();
  int resets = 0;
  QObject::connect(&Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  Select(ana);
  answer_ = MessageResult::kCancel;  // the close box
  window_->OnCommand(CommandId::kDeleteMark);
  // Closing the question without an answer has to leave the address as it was; only kYes marks it.
  EXPECT_EQ(Table().IsDeleted(ana), 0);
  answer_ = MessageResult::kYes;
  QTest::mouseClick(window_->Control<QPushButton>(ControlId::kDeleteMark), Qt::LeftButton);
  EXPECT_EQ(Table().IsDeleted(ana), 1);
  // A click must not leave the button pressed in, whatever the address has become.
  EXPECT_FALSE(window_->Control<QPushButton>(ControlId::kDeleteMark)->isChecked());
  EXPECT_EQ(Model().index(Row(ana), 0).data(kAddressImageRole).toInt(), 1);
  // Marking the address also empties its slot, in the directory and in the telephone system's
  // permanent memory. Slot 3 belongs to nobody and has to survive this.
  EXPECT_EQ(SpeedDials().GetNumber(0), "");
  EXPECT_EQ(device_->PermanentConfig().SpeedDial(0), "");
  EXPECT_EQ(device_->PermanentConfig().SpeedDial(3), "0403333");
  // A speed dial row: its own question, then the slot goes.
  Select(-4);
  window_->OnCommand(CommandId::kDeleteMark);
  EXPECT_EQ(Row(-4), -1);
  EXPECT_EQ(device_->PermanentConfig().SpeedDial(3), "");
  // The mark goes without a question.
  Select(ana);
  window_->OnCommand(CommandId::kDeleteMark);
  EXPECT_EQ(Table().IsDeleted(ana), 0);
  EXPECT_EQ(Model().index(Row(ana), 0).data(kAddressImageRole).toInt(), 0);
  // Two questions about Ana, the cancelled and the confirmed one, and one about the speed dial.
  // Taking the mark away adds none.
  EXPECT_EQ(Messages(),
            (QStringList{Text(MessageId::kMarkAddressDeleted), Text(MessageId::kMarkAddressDeleted),
                         Text(MessageId::kDeleteSpeedDial)}));
  EXPECT_EQ(resets, 0) << "each change follows its rows";
  // Reorganising removes the marked addresses.
  Select(ana);
  // Marks Ana again, with answer_ still at kYes, because reorganising removes only marked records.
  window_->OnCommand(CommandId::kDeleteMark);
  window_->OnCommand(CommandId::kReorganise);
  EXPECT_EQ(Table().RecordCount(), 0);
  EXPECT_EQ(Model().rowCount(), 0);
}

TEST_F(AddressBookTest, EditingChangesTheSpeedDialAndAnEmptyDesignationMarksTheAddress) {
  StartDevice();
  OpenWindow();
  const long ana = Add("Ana", "0301111");
  SpeedDials().SetNumber(0, "0301111");
  Model().Fill();
  Select(ana);
  WhenModal<AddressDialog>([](AddressDialog& dialog) {
    EXPECT_EQ(Find<QLineEdit>(dialog, AddressDialog::kSpeedDialNumber)->text(), "50");
    // Moves the speed dial from 50 to 51 in the same edit that clears the designation, so one OK
    // has to do both.
    dialog.StepUp();
    Find<QLineEdit>(dialog, 1120)->clear();
    Find<QPushButton>(dialog, 1)->click();
  });
  window_->OnCommand(CommandId::kEditAddress);
  // The record stays in the table and is only marked. Its speed dial is not lost: slot 0 is
  // emptied and slot 1 gets the number, also in the telephone system.
  EXPECT_EQ(Table().IsDeleted(ana), 1);
  EXPECT_EQ(SpeedDials().GetNumber(0), "");
  EXPECT_EQ(SpeedDials().GetNumber(1), "0301111");
  EXPECT_EQ(device_->PermanentConfig().SpeedDial(1), "0301111");
  EXPECT_EQ(Model().index(Row(ana), 0).data(kAddressImageRole).toInt(), 3);
  EXPECT_EQ(Model().index(Row(ana), 2).data().toString(), "51");
}

TEST_F(AddressBookTest, SearchSelectsTheFoundAddress) {
  StartDevice();
  OpenWindow();
  Add("Ana", "0301111");
  const long bea = Add("Beatriz", "0302222");
  Model().Fill();
  // "Bea" is only the start of "Beatriz" and still finds it. "Zoe" finds nothing, which gives the
  // one message and leaves Beatriz selected.
  for (const char* text : {"Bea", "Zoe"}) {
    WhenModal<AddressSearchDialog>([text](AddressSearchDialog& dialog) {
      QTest::keyClicks(Find<QLineEdit>(dialog, AddressSearchDialog::kText), text);
      QTest::keyClick(Find<QLineEdit>(dialog, AddressSearchDialog::kText), Qt::Key_Return);
    });
    QTest::mouseClick(window_->Control<QPushButton>(ControlId::kSearchAddress), Qt::LeftButton);
  }
  EXPECT_EQ(List()->currentIndex().row(), Row(bea));
  EXPECT_EQ(Messages(), QStringList{Text(MessageId::kAddressNotFound)});
}

TEST_F(AddressBookTest, ADoubleClickDialsTheAddressAndRenamingWritesTheDesignation) {
  StartDevice();
  OpenWindow();
  const long ana = Add("Ana", "030 1111");
  Add("Bea", "0302222");
  SpeedDials().SetNumber(4, "0409999");
  Model().Fill();
  const QRect cell = List()->visualRect(Model().index(Row(ana), 1));
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
  // Dialling goes over the simulated line, so the number turns up only after events have been
  // processed for a while.
  ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() >= 1; }));
  // The first call has to end before the second number is dialled.
  window_->OnCommand(CommandId::kHangUp);
  Select(-5);
  window_->OnCommand(CommandId::kDialAddress);
  ASSERT_TRUE(test::ProcessUntil([&] { return Dialled().size() >= 2; }));
  // The number is sent without its space and with a 0 put in front: "030 1111" becomes "00301111".
  // The speed dial row below gets the same 0.
  EXPECT_EQ(Dialled()[0], "00301111");
  EXPECT_EQ(Dialled()[1], "00409999");
  EXPECT_TRUE(Messages().isEmpty()) << ToStd(Messages().join('|'));

  auto rename = [&](long recno, const QString& text) {
    List()->edit(Model().index(Row(recno), 0));
    auto* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The request comes once the editor closed; the editor goes.
    test::ProcessUntil([] { return false; }, 100);
    // The closed editor waits for its deferred deletion, which processing events alone need not
    // carry out. If it stayed, findChild could return it at the next rename instead of the new
    // editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  rename(ana, QStringLiteral("Bea"));  // taken
  // A designation that another address has is refused with a message, so the second rename still
  // starts from Ana.
  EXPECT_EQ(Messages(), QStringList{Text(MessageId::kAddressExists)});
  rename(ana, QStringLiteral("Carla"));
  AddressRecord record;
  Table().Read(ana, record);
  EXPECT_EQ(record[AddressRecord::kDesignation], "Carla");
  // The renamed address moves to its new place behind Bea without another Fill.
  EXPECT_EQ(Names(), (QStringList{"Bea", "Carla", "Marcación abreviada 54"}));
}

TEST_F(AddressBookTest, ExportAndImportThroughTheMenuReportTheirCounts) {
  StartDevice();
  OpenWindow();
  Add("Ana", "0301111");
  Add("Bea", "0302222");
  Model().Fill();
  const QString file = QString::fromStdString((dir_ / "libreta").string());
  // The name comes without an extension; the export has to add .vcf, as the next check shows.
  book_->SetFileChooser([&](AddressBookCommands::FileChoice) { return file; });
  window_->Menu().Action(CommandId::kExport)->trigger();
  ASSERT_TRUE(fs::exists(dir_ / "libreta.vcf"));
  book_->SetFileChooser([&](AddressBookCommands::FileChoice) { return file + ".vcf"; });
  // Appends two cards to the exported file: Carla, who is new, and an Ana with another telephone
  // number.
  std::ofstream(dir_ / "libreta.vcf", std::ios::app)
      << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carla\r\nTEL;TYPE=WORK:0303333\r\nEND:VCARD\r\n"
      << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nTEL:0309999\r\nEND:VCARD\r\n";
  window_->Menu().Action(CommandId::kImport)->trigger();
  EXPECT_EQ(Messages(), (QStringList{Text(MessageId::kAddressesExported),
                                     Text(MessageId::kAddressesImported)}));
  // The blanks around the 2 keep it from matching a digit inside a longer number.
  EXPECT_TRUE(explanations_[0].contains(QStringLiteral(" 2 "))) << ToStd(explanations_[0]);
  // The file now holds four cards. The exported Ana and Bea are unchanged and skipped, Carla is
  // added, and the second Ana is rejected because her designation exists with a different number.
  EXPECT_EQ(ToStd(explanations_[1]),
            ToStd(QStringLiteral("Añadidas: 1. Omitidas por estar ya en la agenda: 2. Rechazadas o "
                                 "recortadas: 1.\n\nLínea 16: Ana (la designación ya existe)")));
  EXPECT_EQ(Names(), (QStringList{"Ana", "Bea", "Carla"}));
}

TEST_F(AddressBookTest, OpeningAFileThatIsNoTableKeepsTheListAndClosesTheTable) {
  StartDevice();
  OpenWindow();
  Add("Ana", "0301111");
  Model().Fill();
  std::ofstream(dir_ / "other.dbf") << "not a table";
  book_->SetFileChooser([&](AddressBookCommands::FileChoice) {
    return QString::fromStdString((dir_ / "other.dbf").string());
  });
  window_->OnCommand(CommandId::kOpenAddressFile);
  EXPECT_EQ(Messages(), QStringList{Text(MessageId::kAddressBookNotOpened)});
  // The old table is already closed when the new file turns out to be no table, and it is not
  // opened again. The list still shows what was read from it before.
  EXPECT_FALSE(Table().IsOpen());
  EXPECT_EQ(Names(), QStringList{"Ana"});
  // A new address is then not stored, without a message.
  WhenModal<AddressDialog>([](AddressDialog& dialog) {
    Find<QLineEdit>(dialog, 1120)->setText(QStringLiteral("Bea"));
    Find<QLineEdit>(dialog, 1128)->setText(QStringLiteral("0302"));
    Find<QPushButton>(dialog, 1)->click();
  });
  window_->OnCommand(CommandId::kNewAddress);
  // Still the one message from the failed opening.
  EXPECT_EQ(Messages().size(), 1);
  // Another table opens and becomes the setting.
  const std::string fresh = (dir_ / "fresh.dbf").string();
  book_->SetFileChooser(
      [&](AddressBookCommands::FileChoice) { return QString::fromStdString(fresh); });
  window_->OnCommand(CommandId::kOpenAddressFile);
  // No file of this name exists, so opening it has to create an empty table. It replaces the rows
  // that the list had kept.
  EXPECT_TRUE(Table().IsOpen());
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_EQ(window_->Objects().Settings().AddressFile, fresh);
}

// The text of one page of a PDF, as pdftotext reads it.
QString PdfPage(const QString& pdf, int page) {
  // Asks for one page only by giving it as first and last page, and reads the text from the
  // standard output. A page that does not exist makes the tool fail, which is turned into "<no
  // page>"; so is a run of more than 20 seconds.
  QProcess run;
  run.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
  if (!run.waitForFinished(20000) || run.exitCode() != 0) return QStringLiteral("<no page>");
  return QString::fromUtf8(run.readAllStandardOutput());
}

int PdfPageCount(const QString& pdf) {
  // Tries page after page until one is missing. The limit of 10 ends the loop for a file with far
  // too many pages, and 0 means that the file could not be read at all.
  int pages = 0;
  while (pages < 10 && PdfPage(pdf, pages + 1) != QStringLiteral("<no page>")) ++pages;
  return pages;
}

struct PrintCase {
  const char* name;
  QPageSize::PageSizeId paper;
  int pages;
};

class SpeedDialPrintTest : public AddressBookTest,
                           public ::testing::WithParamInterface<PrintCase> {};

TEST_P(SpeedDialPrintTest, EverySpeedDialIsListedOverAsManyPagesAsNeeded) {
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftotext"), {QStringLiteral("-v")}), 0)
      << "pdftotext (poppler-utils) is needed";
  StartDevice();
  OpenWindow();
  AddressRecord record;
  record[AddressRecord::kDesignation] = "Ana Pérez";
  record[AddressRecord::kTelephone] = "030 111-22";
  record[AddressRecord::kStreet] = "Calle Mayor 5";
  record[AddressRecord::kPlace] = "Madrid";
  ASSERT_EQ(Table().Append(record), AddressTable::kStored);
  SpeedDials().SetNumber(0, "03011122");
  // Slots 0 and 39 are the first and the last row, so a list cut off at either end would be
  // noticed.
  SpeedDials().SetNumber(39, "0409999");
  const QString pdf = QString::fromStdString((dir_ / "marcaciones.pdf").string());
  // Takes the place of the print dialog: it turns the printer to a PDF file on the wanted paper,
  // and true means that the user wants to print.
  book_->SetPrinterChooser([&](QPrinter& printer) {
    EXPECT_EQ(printer.docName(), Text(StringId::kSpeedDialPrintTitle));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(GetParam().paper));
    return true;
  });
  window_->OnCommand(CommandId::kPrint);
  EXPECT_TRUE(Messages().isEmpty()) << ToStd(Messages().join('|'));
  ASSERT_EQ(PdfPageCount(pdf), GetParam().pages);
  QString all;
  for (int page = 1; page <= GetParam().pages; ++page) {
    const QString text = PdfPage(pdf, page);
    SCOPED_TRACE(ToStd(text));
    // The title wraps; a narrow page's columns end before "Dirección".
    EXPECT_TRUE(text.simplified().contains(QStringLiteral(
        "Programa de configuración del Veltro Lumo. Lista de números con marcación abreviada")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1").arg(page)));
    // The column heads have to be repeated on each page, not only on the first.
    for (const char* head : {"MA", "Número", "Nombre"}) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(head))) << head;
    }
    if (GetParam().paper == QPageSize::A4) {
      EXPECT_TRUE(text.contains(QStringLiteral("Dirección")));
      EXPECT_TRUE(text.contains(QStringLiteral("versión 1.3")));
      EXPECT_TRUE(text.contains(QRegularExpression(
          QStringLiteral("Situación: \\d\\d\\.\\d\\d\\.20\\d\\d a las \\d\\d:\\d\\d"))));
    }
    all += text;
  }
  // Each of the 40 codes has to start a line of its own, also those of empty slots. A code that is
  // only part of a telephone number does not match.
  for (int code = 50; code <= 89; ++code) {
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*%1\\s").arg(code))))
        << code;
  }
  // Empty slots are printed as dashes: 40 slots less the two in use are 38.
  EXPECT_EQ(all.count(QStringLiteral("---")), 38);
  // The slot holds only digits, but the row has the number as written in the address book. So the
  // two were matched without blanks and hyphens, and the name came from that address.
  EXPECT_TRUE(all.contains(QRegularExpression(
      GetParam().paper == QPageSize::A4
          ? QStringLiteral("50\\s+030 111-22\\s+Ana Pérez\\s+Calle Mayor 5, Madrid")
          : QStringLiteral("50\\s+030 111-22\\s+Ana Pérez"))));
  // No address has this number, so the row shows only what the slot holds.
  EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("89\\s+0409999"))));
}

// All 40 rows fit on one A4 page, while A6 needs a second one, which tests the page break.
INSTANTIATE_TEST_SUITE_P(Papers, SpeedDialPrintTest,
                         ::testing::Values(PrintCase{"A4", QPageSize::A4, 1},
                                           PrintCase{"A6", QPageSize::A6, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressBookTest, PrintingAnEmptyAddressBookIsRefusedAlsoWithSpeedDials) {
  StartDevice();
  OpenWindow();
  SpeedDials().SetNumber(0, "0301");
  bool asked = false;
  // Notes that it was called and agrees to print. The refusal has to come before the printer is
  // asked for.
  book_->SetPrinterChooser([&](QPrinter&) { return asked = true; });
  window_->OnCommand(CommandId::kPrint);
  EXPECT_FALSE(asked);
  // Only addresses count here: a set speed dial does not make the book non-empty.
  EXPECT_EQ(Messages(), QStringList{Text(MessageId::kAddressBookEmpty)});
}

// --- Call notification ---------------------------------------------------------

class CallNotificationTest : public AddressBookTest {
 protected:
  // The bits for telling of calls at all, for looking up the caller's name and for showing the
  // window; the desktop notification is a separate setting.
  static constexpr unsigned kAll =
      kFlagCallNotification | kFlagShowCallerName | kFlagNotificationWindow;
  // Posts a call event as the telephone side would and delivers it at once. A text is the caller's
  // number, an empty text is a call without a number, and nullopt is the end of the call.
  void Post(WindowMessage message, int extension, std::optional<std::string> text) {
    window_->Events().PostWindowMessage(message, extension, std::move(text));
    QCoreApplication::processEvents();
  }
  QString Line(int extension) {
    CCallNotifyDlg* window = CCallNotifyDlg::Instance();
    return window ? window->Line(extension) : QStringLiteral("<none>");
  }
  std::vector<std::string> Report() {
    std::vector<std::string> lines;
    for (const StatusEntry& entry : window_->Objects().StatusReport().Snapshot()) {
      // The extension is in its stored form, counted from 1, so a call posted for extension 1
      // begins with "2 ".
      lines.push_back(entry.extension + " " + entry.message);
    }
    return lines;
  }
  // Removes a window that a failed test has left open, before the main window goes, so that the
  // next test starts without one. Deleting a null pointer does nothing.
  void TearDown() override { delete CCallNotifyDlg::Instance(); }
};

TEST_F(CallNotificationTest, ACallFromTheAddressBookIsNamedInTheReportAndTheWindow) {
  StartDevice();
  // Switched off so that the test sends nothing to the notification service of the desktop it runs
  // on.
  OpenWindow(kAll, [](CSettings& settings) { settings.DesktopNotification = false; });
  Add("Ana", "0301234567");
  window_->activateWindow();
  QWidget* active = QApplication::activeWindow();
  // The ring comes from the simulated device, so this test covers the whole way from the line to
  // the window, which the tests using Post leave out.
  device_->RingExtension(0, "0301234567");
  ASSERT_TRUE(test::ProcessUntil([&] { return Line(0) != QStringLiteral("<none>"); }));
  EXPECT_EQ(Line(0), QStringLiteral("Llamada de Ana (0301234567)."));
  // The telephone system's own status lines for the ring may come before or after it.
  const std::vector<std::string> report = Report();
  EXPECT_NE(std::find(report.begin(), report.end(), "1 Llamada de Ana (0301234567)."),
            report.end());
  CCallNotifyDlg* notify = CCallNotifyDlg::Instance();
  EXPECT_TRUE(notify->isVisible());
  // The window has to stay visible above others without taking the keyboard from the program the
  // user is working in.
  EXPECT_TRUE(notify->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(notify->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(notify->testAttribute(Qt::WA_ShowWithoutActivating));
  device_->HangUp(0);
  ASSERT_TRUE(test::ProcessUntil([&] { return CCallNotifyDlg::Instance() == nullptr; }));
  // The offscreen platform activates every window it shows: the keyboard
  // comes back to the window that had it.
  ASSERT_TRUE(test::ProcessUntil([&] { return QApplication::activeWindow() == active; }, 3000));
}

TEST_F(CallNotificationTest, TheWindowKeepsALinePerCallAndGoesWithTheLast) {
  OpenWindow(kAll, [](CSettings& settings) {
    settings.DesktopNotification = false;
    // The names start at index 0, so entry 1 belongs to the internal number "#2".
    settings.IntSurname[1] = "García";
  });
  Post(WindowMessage::kCallStateChanged, 0, std::string("#2"));
  // A waiting call takes the same way but gets a text of its own, and the line of extension 0 is
  // left alone.
  Post(WindowMessage::kCallWaiting, 2, std::string("0409876"));
  EXPECT_EQ(Line(0), QStringLiteral("Llamada de García (NS 2)."));
  EXPECT_EQ(Line(2), QStringLiteral("Conservación en aviso de 0409876."));
  Post(WindowMessage::kCallStateChanged, 0, std::nullopt);
  // The ended call empties only its own line. The window stays because extension 2 still has a
  // call.
  EXPECT_EQ(Line(0), QString());
  EXPECT_EQ(Line(2), QStringLiteral("Conservación en aviso de 0409876."));
  // The call ends while a dialog is open: its line still empties.
  bool closedMeanwhile = false;
  WhenModal<AddressSearchDialog>([&](AddressSearchDialog& dialog) {
    Post(WindowMessage::kCallStateChanged, 2, std::nullopt);
    // Waits inside the dialog's own loop, before reject(), so the notification window has to go
    // while the dialog is still open.
    closedMeanwhile =
        test::ProcessUntil([] { return CCallNotifyDlg::Instance() == nullptr; }, 5000);
    dialog.reject();
  });
  window_->OnCommand(CommandId::kSearchAddress);
  EXPECT_TRUE(closedMeanwhile);
  EXPECT_EQ(Report().size(), 3u);  // the welcome and the two calls
}

TEST_F(CallNotificationTest, ThePreferenceBitsDecideWhatIsToldAndWhere) {
  struct Case {
    unsigned flags;
    std::size_t lines;  // of the report, after the welcome
    bool window;
    const char* text;
  } cases[] = {
      {0, 0, false, nullptr},
      {kFlagCallNotification, 1, false, "Llamada entrante de 0301234567."},
      {kFlagCallNotification | kFlagNotificationWindow, 1, true, "Llamada entrante de 0301234567."},
      {kAll, 1, true, "Llamada de Ana (0301234567)."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    OpenWindow(c.flags, [](CSettings& settings) { settings.DesktopNotification = false; });
    // The table lies in the folder of the test and outlives each window, so Ana is added only in
    // the first round.
    if (Table().RecordCount() == 0) Add("Ana", "0301234567");
    Post(WindowMessage::kCallStateChanged, 1, std::string("0301234567"));
    EXPECT_EQ(Report().size(), 1 + c.lines);
    if (c.text) {
      EXPECT_EQ(Report().back(), std::string("2 ") + c.text);
    }
    EXPECT_EQ(CCallNotifyDlg::Instance() != nullptr, c.window);
    Post(WindowMessage::kCallStateChanged, 1, std::nullopt);
    EXPECT_EQ(CCallNotifyDlg::Instance(), nullptr);
    // The old window has to be gone before the next round. OpenWindow builds the new one before it
    // lets go of the old, so two would otherwise exist at once.
    window_.reset();
  }
}

TEST_F(CallNotificationTest, TheCloseButtonEmptiesEveryLine) {
  OpenWindow(kAll, [](CSettings& settings) { settings.DesktopNotification = false; });
  // An empty text is a call whose number is unknown and gives a line without one; only nullopt
  // would end it.
  Post(WindowMessage::kCallStateChanged, 0, std::string());
  Post(WindowMessage::kCallStateChanged, 3, std::string("#1"));
  ASSERT_NE(CCallNotifyDlg::Instance(), nullptr);
  EXPECT_EQ(Line(0), QStringLiteral("Llamada entrante."));
  // No surname is set for internal number 1 here, so the line falls back to the number itself.
  EXPECT_EQ(Line(3), QStringLiteral("Llamada de extensión interna 1."));
  // Both calls are still going on, yet the button has to clear both lines and remove the window.
  QTest::mouseClick(CCallNotifyDlg::Instance()->findChild<QPushButton*>("2"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(CCallNotifyDlg::Instance(), nullptr);
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// The notification service of a desktop, on a bus of the test's own: records
// what it is asked and gives ids from 7 on.
class RecordingNotifications : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls << message.member();
    // In a Notify call argument 1 is the id of the notification to replace and argument 4 is the
    // body.
    if (message.member() == QLatin1String("Notify")) {
      bodies << message.arguments().value(4).toString();
      replaces << message.arguments().value(1).toUInt();
      // The reply has to carry an unsigned 32-bit id, which a uint in the variant gives. The
      // client needs it later to close the notification.
      connection.send(message.createReply(QVariant::fromValue(nextId++)));
    } else {
      // Each other call is taken as a request to close, with the id as first argument.
      closed << message.arguments().value(0).toUInt();
      connection.send(message.createReply());
    }
    // Tells Qt that the message has been dealt with, so it sends no error reply of its own.
    return true;
  }
  QStringList calls, bodies;
  QList<uint> replaces, closed;
  uint nextId = 7;
};

TEST_F(CallNotificationTest, ADesktopNotificationTellsTheSameLineAndClosesWithTheCall) {
  QProcess daemon;
  // A private bus keeps the test away from the desktop's own service. Without forking, the daemon
  // stays a child that can be killed at the end, and it prints its address as the first line of
  // its output.
  daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
  ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon (dbus) is needed";
  ASSERT_TRUE(daemon.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  // Two named connections make the service and the program separate parties on the bus, so the
  // calls really pass through the daemon.
  QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
  QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
  ASSERT_TRUE(service.isConnected() && client.isConnected());
  RecordingNotifications notifications;
  // The object is registered before the service name is taken, so whoever finds the name also
  // finds the object.
  ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                            &notifications));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
  // The window bit is left out and DesktopNotification is not touched, so the call is told through
  // the desktop alone, with that setting at its default.
  OpenWindow(kFlagCallNotification | kFlagShowCallerName);
  // Replaces the notifier by one on the private bus before the first call is posted.
  window_->findChild<CallNotifier*>()->SetDesktopNotifier(
      std::make_unique<DesktopNotifier>(client));
  Add("Ana", "0301234567");
  Post(WindowMessage::kCallStateChanged, 1, std::string("0301234567"));
  ASSERT_TRUE(test::ProcessUntil([&] { return notifications.bodies.size() == 1; }, 5000));
  EXPECT_EQ(notifications.bodies[0], QStringLiteral("Llamada de Ana (0301234567)."));
  // 0 asks for a new notification rather than a change to an earlier one.
  EXPECT_EQ(notifications.replaces[0], 0u);
  Post(WindowMessage::kCallStateChanged, 1, std::nullopt);
  ASSERT_TRUE(test::ProcessUntil([&] { return notifications.closed.size() == 1; }, 5000));
  // 7 is the id the service gave in its first reply, so the program has kept it until the call
  // ended.
  EXPECT_EQ(notifications.closed[0], 7u);
  // Turned off: nothing more is sent.
  window_->Objects().Settings().DesktopNotification = false;
  Post(WindowMessage::kCallStateChanged, 1, std::string("0409"));
  // There is nothing to wait for when no message is expected, so events are simply processed for
  // 200 ms before the count is compared.
  test::ProcessUntil([] { return false; }, 200);
  EXPECT_EQ(notifications.bodies.size(), 1);
  QDBusConnection::disconnectFromBus(QStringLiteral("service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  daemon.kill();
  daemon.waitForFinished();
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// The preferences page's box for the desktop notification: on by default,
// usable while call messages are on, taken on OK.
TEST_F(AddressBookTest, ThePreferencesPageTurnsTheDesktopNotificationOff) {
  OpenWindow(kFlagCallNotification);
  // The dialog is not run or shown; accept() below is enough to take over the settings.
  CSettingsDlg dialog(window_->Objects(), {}, window_.get());
  auto* box = dialog.PageAt(CSettingsDlg::kGeneral)->findChild<QCheckBox*>("1231");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(box->isEnabled());
  // Box 1206 switches the call messages. The second click turns them on again, so that the desktop
  // box can be clicked and the flag is still set at the end.
  dialog.PageAt(CSettingsDlg::kGeneral)->findChild<QCheckBox*>("1206")->click();
  EXPECT_FALSE(box->isEnabled()) << "follows the call messages";
  dialog.PageAt(CSettingsDlg::kGeneral)->findChild<QCheckBox*>("1206")->click();
  box->click();
  dialog.accept();
  EXPECT_FALSE(window_->Objects().Settings().DesktopNotification);
  // Turning off the desktop notification must not take the call messages with it.
  EXPECT_EQ(window_->Objects().Settings().Flags & kFlagCallNotification, kFlagCallNotification);
}

}  // namespace
}  // namespace lumo
