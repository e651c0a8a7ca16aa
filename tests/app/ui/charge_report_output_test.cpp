// The charge overview's export and printout through their buttons: the file
// written by the export dialog's choices against the export's own bytes, and
// the printout as a PDF read back page by page with pdftotext.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdio>
#include <regex>
#include <sstream>

#include "app/ui/charge_export_dialog.h"
#include "records/charge_export.h"
#include "records/charge_report.h"
#include "tests/app/ui/charge_overview_fixture.h"
#include "tests/support/file_contents.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;
using D = ChargeOverviewDialog;
using E = ChargeExportDialog;

const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

// A click on a radio button's or check box's indicator (a wide button takes
// clicks only there and on its text).
void ClickIndicator(QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const auto element = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator
                                                           : QStyle::SE_CheckBoxIndicator;
  const QRect indicator = button->style()->subElementRect(element, &option, button);
  QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
}

// The standard output of a command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

class ChargeReportOutputTest : public test::ChargeOverviewFixture {
 protected:
  void Click(int button) {
    QTest::mouseClick(dialog_->Control<QPushButton>(button), Qt::LeftButton);
  }

  // Calls with names with accents, a number found by its fax, one that no
  // address has; the telephone system counted 3 units more on extension 2.
  void StoreCalls() {
    OpenWindow();
    StoreAddress("Peña Ibáñez", "0301234");
    StoreAddress("Nuñez; Ruiz", "0891", "0305555");
    Store({Call(0, LocalTime(2024, 3, 5, 9, 7), 4, 3725, "0301234"),
           Call(1, LocalTime(2024, 2, 1, 18, 30), 1, 30, "0305555"),
           Call(2, LocalTime(2024, 1, 2, 8, 0), 10, 600, "0409999")});
    SetDeviceUnits({4, 4, 10, 0});
  }

  // The export's own bytes for the stored calls, as at the given time.
  std::string Expected(const ChargeExportFormat& format, std::time_t now) {
    ChargeReportOptions options;
    options.now = now;
    return FormatChargeExport(
        BuildChargeReport(Charges(), &window_->Objects().Addresses(), options), format);
  }
};

// Each choice of the dialog writes the file the export makes of that format:
// the tab, comma and semicolon separators, another character, CSV with and
// without the byte order mark; the file name goes into the settings.
TEST_F(ChargeReportOutputTest, TheExportDialogsChoicesWriteTheExportsBytes) {
  StoreCalls();
  OpenOverview();
  struct Case {
    const char* name;
    int choice;         // a separator or profile radio button
    const char* other;  // typed into the other separator's field
    bool byteOrderMark;
    ChargeExportFormat format;
  };
  using P = ChargeExportFormat::Profile;
  const Case cases[] = {
      {"tab", E::kTab, nullptr, false, {P::kSeparatedText, "\t", false}},
      {"comma", E::kComma, nullptr, false, {P::kSeparatedText, ",", false}},
      {"semicolon", E::kSemicolon, nullptr, false, {P::kSeparatedText, ";", false}},
      {"other", E::kOther, "|#", false, {P::kSeparatedText, "|", false}},
      {"empty other", E::kOther, "", false, {P::kSeparatedText, "\t", false}},
      {"csv", E::kCsvProfile, nullptr, false, {P::kCsv, ",", false}},
      {"csv with mark", E::kCsvProfile, nullptr, true, {P::kCsv, ",", true}},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string path = dir_ / ("export" + std::to_string(index++) + ".txt");
    bool answered = false;
    test::Soon([&] {
      auto* dialog = qobject_cast<ChargeExportDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Every opening starts with the tab and the program's own format.
      EXPECT_TRUE(dialog->Control<QRadioButton>(E::kTab)->isChecked());
      EXPECT_TRUE(dialog->Control<QRadioButton>(E::kTextProfile)->isChecked());
      dialog->Control<QLineEdit>(E::kFileEdit)->setText(QString::fromStdString(path));
      ClickIndicator(dialog->Control<QRadioButton>(c.choice));
      if (c.other) {
        QTest::keyClicks(dialog->Control<QLineEdit>(E::kOtherEdit), QString::fromUtf8(c.other));
      }
      if (c.byteOrderMark) ClickIndicator(dialog->Control<QCheckBox>(E::kByteOrderMark));
      answered = true;
      QTest::mouseClick(dialog->Control<QPushButton>(E::kOk), Qt::LeftButton);
    });
    const std::time_t before = std::time(nullptr);
    Click(D::kExportButton);
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(answered) << c.name;
    const std::string written = test::ReadFile(path);
    // The "Varios" and total lines carry the time of the export.
    EXPECT_TRUE(written == Expected(c.format, before) || written == Expected(c.format, after))
        << c.name << ":\n"
        << written << "\n---\n"
        << Expected(c.format, before);
    EXPECT_EQ(window_->Objects().Settings().ChargeExportFile, path) << c.name;
  }
  EXPECT_TRUE(Messages().empty());

  // The program's own file, byte for byte where the time does not enter:
  // Windows-1252, CR LF, the name with its accents and its separator as it is.
  const std::string semicolon = test::ReadFile(dir_ / "export2.txt");
  const std::string start =
      "Comienzo;Ext.;N\xFAmero de tel\xE9"
      "fono;Nombre;Duraci\xF3n;Unidades;Precio\r\n"
      "02.01.2024 08:00;3;0409999;;00:10:00;10;";
  EXPECT_EQ(semicolon.substr(0, start.size()), start);
  EXPECT_NE(semicolon.find(";0305555;Nu\xF1"
                           "ez; Ruiz;00:00:30;1;"),
            std::string::npos);
  EXPECT_NE(semicolon.find(";Varios;;;3;"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir_ / "export6.txt").substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(ChargeReportOutputTest, TheDefaultFileLiesOnDriveCAndCancelWritesNothing) {
  StoreCalls();
  OpenOverview();
  auto answer = [&](int button) {
    test::Soon([button] {
      auto* dialog = qobject_cast<ChargeExportDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->FileName().toStdString(), "C:\\Importes.txt");
      QTest::mouseClick(dialog->Control<QPushButton>(button), Qt::LeftButton);
    });
  };
  const std::string onDriveC = dir_ / "c/Importes.txt";
  answer(E::kCancel);
  Click(D::kExportButton);
  EXPECT_TRUE(test::ReadFile(onDriveC).empty());
  answer(E::kOk);
  Click(D::kExportButton);
  EXPECT_EQ(test::ReadFile(onDriveC).substr(0, 9), "Comienzo\t");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ChargeReportOutputTest, WithoutStoredCallsExportAndPrintOnlyTellTheListIsEmpty) {
  OpenWindow();
  OpenOverview();
  bool printerAsked = false;
  dialog_->SetPrinterChoice([&](QPrinter&, QWidget*) { return printerAsked = true; });
  Click(D::kExportButton);
  Click(D::kPrintButton);
  EXPECT_EQ(Messages(), (MessageList{MessageId::kChargeListEmpty, MessageId::kChargeListEmpty}));
  EXPECT_FALSE(printerAsked);
}

TEST_F(ChargeReportOutputTest, AFileThatCannotBeCreatedIsTold) {
  StoreCalls();
  OpenOverview();
  test::Soon([&] {
    auto* dialog = qobject_cast<ChargeExportDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Control<QLineEdit>(E::kFileEdit)
        ->setText(QString::fromStdString(dir_ / "no/such/folder.txt"));
    QTest::mouseClick(dialog->Control<QPushButton>(E::kOk), Qt::LeftButton);
  });
  Click(D::kExportButton);
  EXPECT_EQ(Messages(), (MessageList{MessageId::kExportFileNotCreated}));
}

// 200 calls over several A4 pages: the title, the page number and the heads
// on every page, the rows in time order continuing from page to page, each
// once, the "Varios" and total rows once at the end.
TEST_F(ChargeReportOutputTest, ThePrintoutRunsOverAsManyPagesAsNeeded) {
  OpenWindow();
  constexpr int kCalls = 200;
  std::vector<ChargeRecord> calls;
  for (int i = 0; i < kCalls; ++i) {
    // Stored out of time order: the printout puts them in order.
    const int n = (i * 37) % kCalls;
    calls.push_back(Call(n % 4, LocalTime(2024, 1, 1, 0, 0) + 3600 * n, 1, 60,
                         "0300" + std::to_string(1000 + n)));
  }
  Store(calls);
  SetDeviceUnits({60, 50, 50, 50});  // 10 units more on extension 1
  OpenOverview();
  const std::string pdf = dir_ / "charges.pdf";
  dialog_->SetPrinterChoice([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    EXPECT_EQ(printer.docName().toStdString(), "Registro de los importes del Veltro Lumo");
    return true;
  });
  Click(D::kPrintButton);
  EXPECT_TRUE(Messages().empty());

  const std::string info = Output("pdfinfo '" + pdf + "'");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) << info;
  const int pages = std::stoi(match[1]);
  ASSERT_GE(pages, 3);
  const std::regex callRow(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d\s+\d\s+(0300\d{4}))");
  std::vector<std::string> numbers;
  for (int page = 1; page <= pages; ++page) {
    const std::string p = std::to_string(page);
    const std::string text = Output("pdftotext -layout -f " + p + " -l " + p + " '" + pdf + "' -");
    EXPECT_NE(text.find("Registro de los importes del Veltro Lumo"), std::string::npos) << page;
    EXPECT_NE(text.find("Página " + p), std::string::npos) << page;
    for (const char* head :
         {"Inicio", "Ext.", "Número de teléfono", "Nombre", "Duración", "Unid.", "Precio"}) {
      EXPECT_NE(text.find(head), std::string::npos) << page << " " << head;
    }
    EXPECT_NE(text.find("Estado: "), std::string::npos) << page;
    int rowsOnPage = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), callRow);
         it != std::sregex_iterator(); ++it) {
      numbers.push_back((*it)[1]);
      ++rowsOnPage;
    }
    const bool last = page == pages;
    EXPECT_EQ(text.find("Importe total") != std::string::npos, last) << page;
    EXPECT_EQ(text.find("Varios") != std::string::npos, last) << page;
    if (!last) {
      EXPECT_GT(rowsOnPage, 20) << page;
    }
  }
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kCalls));
  for (int n = 0; n < kCalls; ++n)
    EXPECT_EQ(numbers[static_cast<std::size_t>(n)], "0300" + std::to_string(1000 + n));
  const std::string lastPage = Output("pdftotext -layout -f " + std::to_string(pages) + " -l " +
                                      std::to_string(pages) + " '" + pdf + "' -");
  std::istringstream lines(lastPage);
  int totals = 0;
  for (std::string line; std::getline(lines, line);)
    totals += line.find("Importe total") != std::string::npos;
  EXPECT_EQ(totals, 4);
  EXPECT_NE(lastPage.find("50 Conversaciones registradas"), std::string::npos);
}

TEST_F(ChargeReportOutputTest, ACancelledPrintDialogPrintsNothing) {
  StoreCalls();
  OpenOverview();
  dialog_->SetPrinterChoice([](QPrinter&, QWidget*) { return false; });
  Click(D::kPrintButton);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace lumo
