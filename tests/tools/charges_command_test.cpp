// lumo-cli charges as a child process over a charge file and an address book
// found through the default settings (drive c: in a scratch folder).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/records/charge_test_data.h"

namespace lumo {
namespace {

using test::Call;
using test::LocalTime;

// Initialising this constant registers the environment before main runs the tests; googletest then
// owns the object, so nothing here deletes it. It acts on the test process, while the child gets
// its zone from TZ in Run.
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new test::CentralEuropeanTime);

struct CliRun {
  int exitCode = -1;
  std::string out;  // standard output
};

class ChargesCommandTest : public ::testing::Test {
 protected:
  // The calls are stored out of time order (March, February, April), so the listing has to sort
  // them. Extensions count from 0 here and from 1 in the output: 3 is printed as 4. The number 030
  // 1234567 is matched by calls to 1234567 and to 0301234567, while 0891 has no address and gets
  // an empty name.
  ChargesCommandTest() {
    files_.Store(std::vector<test::Address>{{"Peña Muñoz", "030 1234567", ""}});
    files_.Store({Call(0, LocalTime(2024, 3, 5, 9, 7), 10, 3725, "1234567"),
                  Call(3, LocalTime(2024, 2, 28, 18, 30), 3, 59, "0891"),
                  Call(0, LocalTime(2024, 4, 1, 0, 0), 2, 60, "0301234567")});
    // The program is not running: the files are complete on disk.
    files_.charges.Close();
    files_.addresses.Close();
  }

  // An empty driveC means the fixture's own folder; another folder serves to run without a charge
  // file. Standard error is dropped, so only the output and the exit code can be checked.
  CliRun Run(const std::string& arguments, const std::string& driveC = "") {
    // The TZ rule starts summer time on the last Sunday of March, 31 March in 2024, so the April
    // call lies in summer time and the other two in winter time.
    const std::string command = "LUMO_REGISTRY='" + files_.dir / "none.reg" + "' LUMO_DRIVE_C='" +
                                (driveC.empty() ? files_.dir.Path() : driveC) +
                                "' TZ='CET-1CEST,M3.5.0,M10.5.0/3' LC_ALL=es_ES.UTF-8 " +
                                LUMO_CLI_PATH + " charges " + arguments + " 2>/dev/null </dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // An exit code exists only after a normal end; a child stopped by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  test::ChargeFiles files_;
};

// Extension 1 has 3725 + 60 = 3785 seconds, shown as 01:03:05, and 10 + 2 = 12 units, which cost
// 1,44 € at 0,12 € each. With the 59 seconds and 3 units of extension 4 the last line comes to
// 01:04:04, 15 units and 1,80 €. Extensions without calls still get a line of zeros.
TEST_F(ChargesCommandTest, TextListsTheCallsInTimeOrderWithNamesAndTheTotals) {
  const CliRun run = Run("");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "Fecha             Ext.  Número de teléfono  Nombre                        "
            "Duración  Unid.    Precio\n"
            "28.02.2024 18:30  4     0891                                              "
            "00:00:59      3    0,36 €\n"
            "05.03.2024 09:07  1     1234567             Peña Muñoz                    "
            "01:02:05     10    1,20 €\n"
            "01.04.2024 00:00  1     0301234567          Peña Muñoz                    "
            "00:01:00      2    0,24 €\n"
            "\n"
            "                  1     Importe total       2 Conversaciones registradas  "
            "01:03:05     12    1,44 €\n"
            "                  2     Importe total       0 Conversaciones registradas  "
            "00:00:00      0    0,00 €\n"
            "                  3     Importe total       0 Conversaciones registradas  "
            "00:00:00      0    0,00 €\n"
            "                  4     Importe total       1 Conversaciones registradas  "
            "00:00:59      3    0,36 €\n"
            "                        Importe total       3 Conversaciones registradas  "
            "01:04:04     15    1,80 €\n");
}

// A month as the start means its first day, and the end date is inclusive. Only the call of 5
// March remains: the April call at 00:00 falls just after the range. Prices have a decimal point
// here, so they need no quotes between the commas.
TEST_F(ChargesCommandTest, CsvOfAMonthWithIsoDates) {
  const CliRun run = Run("--from 2024-03 --to 2024-03-31 --format csv");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "Comienzo,Ext.,Número de teléfono,Nombre,Duración,Unidades,Precio\r\n"
            "2024-03-05T09:07:00,1,1234567,Peña Muñoz,01:02:05,10,1.20\r\n"
            ",1,Importe total,1 Conversaciones registradas,01:02:05,10,1.20\r\n"
            ",2,Importe total,0 Conversaciones registradas,00:00:00,0,0.00\r\n"
            ",3,Importe total,0 Conversaciones registradas,00:00:00,0,0.00\r\n"
            ",4,Importe total,0 Conversaciones registradas,00:00:00,0,0.00\r\n"
            ",,Importe total,1 Conversaciones registradas,01:02:05,10,1.20\r\n");
  // A month given as its end takes the whole month.
  EXPECT_NE(Run("--from 2024-04-01 --to 2024-04 --format csv").out.find("2024-04-01T00:00:00"),
            std::string::npos);
}

TEST_F(ChargesCommandTest, BadArgumentsAndAMissingChargeFile) {
  // February 2024 has 29 days, so the form is right and only a check against the calendar refuses
  // it.
  EXPECT_EQ(Run("--from 2024-02-30").exitCode, 2);
  EXPECT_EQ(Run("--to 24-01-01").exitCode, 2);
  EXPECT_EQ(Run("--format xml").exitCode, 2);
  EXPECT_EQ(Run("--from").exitCode, 2);
  // An empty folder as drive c: has no charge file. The arguments are valid, so the exit code is 1
  // and not 2.
  const std::string empty = files_.dir / "empty";
  std::filesystem::create_directories(empty);
  EXPECT_EQ(Run("", empty).exitCode, 1);
  EXPECT_TRUE(std::filesystem::is_empty(empty));  // nothing created
}

}  // namespace
}  // namespace lumo
