/*
 * Fills the program and the simulated telephone system with demonstration data, then shows the
 * windows in turn and saves their pictures as PNG files. WriteAll fixes the order and adds up the
 * failures its steps return, so a picture that cannot be written does not stop the rest. The data
 * stays between steps: addresses appended for the address list are still there when the charge
 * overview is built. Windows are opened with show() rather than exec(), so control comes back at
 * once, and Settle handles events while they paint and the device's reports arrive.
 */
#include "app/ui/screenshot_writer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <ctime>

#include "app/ui/about_dialog.h"
#include "app/ui/address_book_commands.h"
#include "app/ui/address_dialog.h"
#include "app/ui/address_list_model.h"
#include "app/ui/call_notification_dialog.h"
#include "app/ui/charge_export_dialog.h"
#include "app/ui/charge_overview_dialog.h"
#include "app/ui/charge_statistics_page.h"
#include "app/ui/help_window.h"
#include "app/ui/icon_library.h"
#include "app/ui/main_dialog.h"
#include "app/ui/message_dialog.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/settings_page.h"
#include "app/ui/speed_dial_in_use_dialog.h"
#include "sim/sim_device.h"
#include "ui_port/message_codes.h"

namespace lumo {

namespace {

// Handles events for at least this long; without it, timers, reports and repaints would wait while
// the writer's own code runs. The short sleep keeps the loop from taking a whole processor.
void Settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// The settings dialog's pages in tab order.
const char* const kSettingsPictures[] = {"settings_general.png", "settings_msns.png",
                                         "settings_diversion.png",
                                         "settings_exchange_diversion.png", "settings_update.png"};

// The order gives each icon's cell on the sheet. The 25 icons fill cells 0 to 24 of a nine-column
// grid, which leaves the last two cells of the third row for the first double-width bitmap in
// WriteIconSheet. Another count moves the bitmaps, and one starting in the last column would be
// cut off.
const int kIcons[] = {10, 12, 13, 14, 15, 16, 17, 18, 19, 24, 26, 28, 33,
                      34, 35, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

}  // namespace

ScreenshotWriter::ScreenshotWriter(const QString& folder, CMainDlg& window, sim::SimDevice& device)
    : folder_(folder), window_(window), device_(device) {}

// Leaves the widget shown; the caller hides or closes it. The grab renders the widget itself, so
// windows on top of it do not matter, and the file type follows from the name's ending.
bool ScreenshotWriter::Save(QWidget& widget, const QString& name) {
  widget.show();
  Settle(150);
  return widget.grab().save(QDir(folder_).filePath(name));
}

// Extension 1 free, 2 ringing, 3 talking (dialled from the PC), 4 unplugged.
void ScreenshotWriter::LightLamps() {
  // Extensions count from 0 here: index 1 is extension 2, and index 3 below is extension 4.
  device_.RingExtension(1, "0301234567");
  window_.Control<QLineEdit>(ControlId::kNumberField)->setText(QStringLiteral("030 555 1234"));
  // Set by property name, which needs no knowledge of the button's class. Number and extension are
  // in place before the dial command.
  window_.Control<QWidget>(ControlId::kActiveExtension3)->setProperty("checked", true);
  window_.OnCommand(CommandId::kDial);
  device_.SetPresent(3, false);
  Settle(3000);
}

// The pages show a configuration loaded from the simulated telephone system:
// MSNs with an outgoing-only one, a diversion over the second B channel and
// two in the exchange.
int ScreenshotWriter::WriteSettingsPages() {
  // A copy: the changes reach the device only with SetConfig below.
  sim::SimConfig config = device_.Config();
  config.SetMsn(0, 0, "5551001");
  config.SetMsn(0, 1, "5551009");
  config.SetMsn(1, 0, "5551002#");
  config.SetMsn(2, 0, "5551003");
  config.SetMsn(3, 1, "5551004");
  config.diversions[0] = 1;  // extension 1: immediate
  const char target[] = "0307654321";
  // The minus one drops the closing zero of the literal, so the ten digits land in elements 1 to
  // 10, behind the mode in element 0.
  std::copy(std::begin(target), std::end(target) - 1, config.diversions.begin() + 1);
  device_.SetConfig(config);
  device_.ProgramExchangeDiversion(1, "5551001", "0301112233");
  device_.ProgramExchangeDiversion(2, "5551001", "0301112233");
  device_.ProgramExchangeDiversion(0, "5551003", "0604445566");

  CSettingsDlg dialog(window_.Objects(), {}, &window_);
  dialog.show();
  for (int page :
       {CSettingsDlg::kMsns, CSettingsDlg::kDiversion, CSettingsDlg::kExchangeDiversion}) {
    // Called on the page itself, so its tab need not be the current one, as it must be for the
    // dialog's load button.
    dialog.PageAt(page)->Load();
  }
  Settle(2500);  // the exchange's reports
  int failures = 0;
  // The page number also picks the file name, so kSettingsPictures has to follow the order of
  // CSettingsDlg::Page.
  for (int page = 0; page < CSettingsDlg::kPageCount; ++page) {
    dialog.Tabs()->setCurrentIndex(page);
    failures += !Save(dialog, QString::fromLatin1(kSettingsPictures[page]));
  }
  // Closes without applying the pages, so the loaded values do not reach the live settings.
  dialog.reject();
  return failures;
}

// A year of calls up to today, some twenty a month from the four extensions
// to a handful of numbers, most of them in the address book, stored in the
// charge table and counted by the telephone system month by month; one call
// it counted was not stored (the program was not running), which shows as
// "Varios".
void ScreenshotWriter::AddYearOfCalls() {
  struct Partner {
    const char* name;
    const char* number;
  };
  const Partner partners[] = {{"Farmacia Peña", "0301234567"},
                              {"Dr. Núñez", "0307654321"},
                              {"Taller Ibáñez", "0405556677"},
                              {"Oficina Gómez", "0609876543"},
                              {"Colegio San José", "0302223344"},
                              {nullptr, "01715550123"},
                              {nullptr, "0891112233"}};
  AddressTable& addresses = window_.Objects().Addresses();
  for (const Partner& p : partners) {
    if (!p.name) continue;
    AddressRecord record;
    record[AddressRecord::kDesignation] = p.name;
    record[AddressRecord::kTelephone] = p.number;
    addresses.Append(record);
  }
  window_.FillAddressList();

  const std::time_t now = std::time(nullptr);
  // Copied because localtime returns storage that later calls may overwrite.
  const std::tm today = *std::localtime(&now);
  // Counting starts on the first of this month a year ago, the month in which the loop below
  // begins with back = 12.
  sim::SimCharges counted(sim::DeviceDate{today.tm_year + 1900 - 1, today.tm_mon + 1, 1, 0, 0});
  ChargeTable& charges = window_.Objects().Charges();
  int call = 0;
  for (int back = 12; back >= 0; --back) {
    std::tm start{};
    start.tm_year = today.tm_year;
    start.tm_mon = today.tm_mon - back;  // mktime carries it into the year before
    start.tm_mday = 1;
    start.tm_isdst = -1;
    // Run for its side effect of normalising start: in March tm_mon is 2, back 12 gives -10, and
    // mktime turns that into March of the year before. The month is read from start just below.
    std::mktime(&start);
    // 28 days exist in every month; the current month stops at today.
    const int days = back == 0 ? today.tm_mday : 28;
    // Between 14 and 24 calls: March gives 3 * 7 % 11 = 10, so 24, and November gives 0, so 14.
    const int calls = 14 + ((start.tm_mon + 1) * 7) % 11;
    for (int i = 0; i < calls; ++i, ++call) {
      std::tm when = start;
      when.tm_mday = 1 + (i * 3) % days;
      when.tm_hour = 8 + (i * 5) % 11;
      when.tm_min = (i * 17) % 60;
      // start carries the summer time state of the first of the month, which may change before
      // this day.
      when.tm_isdst = -1;
      // Steps of 5 over seven partners reach each of them in turn: 0, 5, 3, 1, 6, 4, 2.
      const Partner& partner = partners[(call * 5) % std::size(partners)];
      ChargeRecord record;
      record.extension = call % 4;
      record.duration = static_cast<unsigned>(20 + (call * 97) % 900);
      // Call 1 lasts 20 + 97 = 117 and costs 117 / 60 + 1 + 1 = 3 units.
      record.units = record.duration / 60 + 1 + static_cast<unsigned>(call % 3);
      record.startTime = std::mktime(&when);
      record.number = partner.number;
      const sim::DeviceDate date{when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                                 when.tm_min};
      counted.AddCall(record.extension, record.units, date);
      // Thirteen months of at least 14 calls make sure that call 100 comes up.
      if (call != 100) charges.Append(record);
    }
  }
  device_.SetCharges(counted);
}

int ScreenshotWriter::WriteChargeOverview() {
  AddYearOfCalls();
  int failures = 0;
  ChargeOverviewDialog overview(window_);
  failures += !Save(overview, QStringLiteral("charge_list.png"));
  overview.Tabs()->setCurrentIndex(ChargeOverviewDialog::kStatisticsTab);
  // The last three months selected: their sums stand in the totals.
  QTreeWidget* months = overview.StatisticsPage().List();
  for (int row = 1; row <= 3 && row < months->topLevelItemCount(); ++row) {
    months->topLevelItem(row)->setSelected(true);
  }
  failures += !Save(overview, QStringLiteral("charge_statistics.png"));
  overview.Tabs()->setCurrentIndex(ChargeOverviewDialog::kListTab);
  ChargeExportDialog exportDialog(QStringLiteral("C:\\Importes.txt"), {}, &overview);
  failures += !Save(exportDialog, QStringLiteral("charge_export.png"));
  // The child closes before its parent; leaving the function destroys them in the same order.
  exportDialog.reject();
  overview.reject();
  return failures;
}

bool ScreenshotWriter::WriteIconSheet() {
  const int cell = 48;
  QPixmap sheet(cell * 9, cell * 4);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setFont(QFont(QStringLiteral("Liberation Sans"), 7));
  int index = 0;
  for (int id : kIcons) {
    QPoint at((index % 9) * cell, (index / 9) * cell);
    painter.drawPixmap(at + QPoint(2, 2), IconLibrary::Pixmap(id, QSize(16, 16)));
    // Painted after the small icon and over its right edge: the small one covers x 2 to 17 of the
    // cell, this one 14 to 45.
    painter.drawPixmap(at + QPoint(14, 2), IconLibrary::Pixmap(id, QSize(32, 32)));
    painter.drawText(QRect(at + QPoint(0, 34), QSize(cell, 12)), Qt::AlignCenter,
                     QString::number(id));
    ++index;
  }
  for (int bitmap : {101, 102, 103}) {
    QPoint at((index % 9) * cell, (index / 9) * cell);
    QPixmap pixmap = IconLibrary::Pixmap(bitmap);
    painter.drawPixmap(at + QPoint(2, 2),
                       pixmap.scaled(cell * 2 - 4, cell - 16, Qt::KeepAspectRatio));
    painter.drawText(QRect(at + QPoint(0, 34), QSize(cell, 12)), Qt::AlignCenter,
                     QString::number(bitmap));
    index += 2;
  }
  // Painting on the pixmap has to be finished before it is saved.
  painter.end();
  return sheet.save(QDir(folder_).filePath(QStringLiteral("icons.png")));
}

// The address list filled (with a marked address and speed dial rows), the
// address dialog with a speed dial, the clash question and the window of
// incoming calls.
int ScreenshotWriter::WriteAddressBook() {
  MainObjects& objects = window_.Objects();
  struct Entry {
    const char* designation;
    const char* company;
    const char* telephone;
  };
  const Entry entries[] = {{"Ana Pérez", "Pérez y Núñez S.L.", "030 1234567"},
                           {"Bodega García", "", "091 5550123"},
                           {"Carlos Ruiz", "Taller Ruiz", "0611 223344"},
                           {"Dra. Marta Gil", "Consulta Gil", "030 7654321"}};
  for (const Entry& entry : entries) {
    AddressRecord record;
    record[AddressRecord::kDesignation] = entry.designation;
    record[AddressRecord::kCompany] = entry.company;
    record[AddressRecord::kTelephone] = entry.telephone;
    objects.Addresses().Append(record);
  }
  objects.Addresses().Delete(2);
  // Slot 0 gets Ana Pérez's number, so the address dialog below has a speed dial to show; slot 3
  // holds the number that the clash question quotes.
  objects.SpeedDials().SetNumber(0, "030 1234567");
  objects.SpeedDials().SetNumber(3, "0409876543");
  auto* book = window_.findChild<AddressBookCommands*>();
  // Filled again by hand after the tables changed; without the commands object the list is
  // pictured as it stands.
  if (book) book->Model().Fill();
  int failures = !Save(window_, QStringLiteral("address_list.png"));

  AddressRecord record;
  record[AddressRecord::kDesignation] = "Ana Pérez";
  record[AddressRecord::kCompany] = "Pérez y Núñez S.L.";
  record[AddressRecord::kStreet] = "Calle Mayor 5";
  record[AddressRecord::kPostalCode] = "28013";
  record[AddressRecord::kPlace] = "Madrid";
  record[AddressRecord::kTelephone] = "030 1234567";
  record[AddressRecord::kComment] = "Llamar por la mañana.";
  int slot = 0;
  AddressDialog address(record, objects.SpeedDials(), slot, {"X.75", "V.110"}, &window_);
  failures += !Save(address, QStringLiteral("address_dialog.png"));
  address.hide();
  SpeedDialInUseDialog clash(
      QStringLiteral("Marcación abreviada 53.\nNúmero utilizado 0409876543.\n"
                     "Sustituir por el número 0301234567."),
      &window_);
  failures += !Save(clash, QStringLiteral("clash_dialog.png"));
  clash.hide();
  CCallNotifyDlg::ShowCallNotification(0, QStringLiteral("Llamada de Ana Pérez (0301234567)."));
  CCallNotifyDlg::ShowCallNotification(2, QStringLiteral("Aviso de García (NS 2)."));
  if (CCallNotifyDlg* notify = CCallNotifyDlg::Instance()) {
    failures += !Save(*notify, QStringLiteral("call_notification.png"));
    notify->reject();
  } else {
    // A missing window counts as a missing picture.
    ++failures;
  }
  return failures;
}

int ScreenshotWriter::WriteAll() {
  // An existing folder is fine. If it cannot be made, the saves below fail and are counted.
  QDir().mkpath(folder_);
  int failures = 0;
  window_.show();
  LightLamps();
  failures += !Save(window_, QStringLiteral("main_window.png"));
  failures += WriteAddressBook();

  CMessageDlg question(MessageId::kDeleteChargeList, Tone::kQuestion, ButtonSet::kYesNo, &window_);
  failures += !Save(question, QStringLiteral("message_question.png"));
  question.hide();
  CMessageDlg error(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk, &window_);
  failures += !Save(error, QStringLiteral("message_error.png"));
  error.hide();
  // A port failure adds its cause to the explanation: the box scrolls.
  QString cause = Text(StringId::kPortNoPermission)
                      .replace(QStringLiteral("%s"), QStringLiteral("/dev/ttyUSB0"));
  CMessageDlg detailed(Text(MessageId::kDeviceNotFound),
                       ExplanationText(MessageId::kDeviceNotFound) + QStringLiteral("\n\n") + cause,
                       Tone::kError, ButtonSet::kOk, &window_);
  failures += !Save(detailed, QStringLiteral("message_detail.png"));
  detailed.hide();

  CProgressDlg progress(&window_);
  progress.SetProgress(Text(ProgressTextId::kSearchingDevice), 50);
  failures += !Save(progress, QStringLiteral("progress.png"));
  progress.hide();

  CAboutDlg about(&window_);
  failures += !Save(about, QStringLiteral("about.png"));
  about.hide();

  HelpWindow* help = HelpWindow::ShowContents();
  failures += !Save(*help, QStringLiteral("help.png"));
  help->close();

  failures += WriteSettingsPages();
  failures += WriteChargeOverview();
  failures += !WriteIconSheet();
  return failures;
}

}  // namespace lumo
