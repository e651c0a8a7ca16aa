// lumo-cli's export-addresses and import-addresses as child processes, on the
// address book that the settings file names (AddressFile on drive c:).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "addressbook/address_table.h"
#include "platform/registry/registry_file.h"
#include "settings/settings.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

// exitCode stays -1 when the shell cannot be started or the child ends by a signal, so such a run
// matches none of the expected codes.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class AddressBookCommandsTest : public ::testing::Test {
 protected:
  // Prepares the settings and the folder that serves as drive c:, but no address book.
  // C:\Libreta.dbf in the settings corresponds to c/Libreta.dbf below dir_, which is what Book()
  // returns.
  void SetUp() override {
    CSettings settings;
    settings.AddressFile = "C:\\Libreta.dbf";
    RegistryFile registry(dir_ / "registry.reg");
    ASSERT_TRUE(settings.SaveAll(registry.Store()));
    ASSERT_TRUE(registry.Save());
    std::filesystem::create_directories(dir_ / "c");
  }

  // The command goes through a shell, so paths inside arguments need their own quotes. The
  // variables are set for the child alone and leave the test's environment as it is. popen
  // delivers standard output only, hence the file for standard error.
  CliRun Run(const std::string& arguments) {
    const std::string errFile = dir_ / "stderr.txt";
    const std::string command = "LUMO_REGISTRY='" + dir_ / "registry.reg" + "' LUMO_DRIVE_C='" +
                                dir_ / "c" + "' XDG_CONFIG_HOME='" + dir_ / "config" +
                                "' XDG_DATA_HOME='" + dir_ / "data" + "' " + LUMO_CLI_PATH + " " +
                                arguments + " 2>'" + errFile + "' </dev/null";
    CliRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      std::size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
      // Reached after reading to the end of the output, so the child is not cut off while writing.
      // pclose waits for it, which makes stderr.txt complete before it is read below.
      int status = pclose(pipe);
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.err = test::ReadFile(errFile);
    return run;
  }
  std::string Book() const { return dir_ / "c/Libreta.dbf"; }

  test::TempFolder dir_;
};

TEST_F(AddressBookCommandsTest, ImportsExportsAndImportsTheExportAgain) {
  const std::string vcf = dir_ / "in.vcf";
  test::WriteFile(vcf,
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ruiz;Ana\r\nTEL;WORK:1\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bea\r\nTEL;TYPE=CELL:2\r\n"
                  "NOTE:" +
                      std::string(300, 'x') +
                      "\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bea\r\nEND:VCARD\r\n");
  CliRun imported = Run("import-addresses '" + vcf + "'");
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "added: 1\nskipped: 0\nrefused: 2\n"
            "  line 6 \"Bea\": stored with NOTIZEN cut to the field's width\n"
            "  line 12 \"Bea\": another address has this designation\n");

  AddressTable table;
  ASSERT_TRUE(table.Open(Book()));
  // Two records although the import said "added: 1": Ana and the shortened Bea.
  EXPECT_EQ(table.RecordCount(), 2);
  // Closed before the next child process opens the same file.
  ASSERT_TRUE(table.Close());

  // Each format makes the round trip against the unchanged book, so both records must come back as
  // skipped. The third card above was refused instead: it shared the designation but had no
  // telephone number or note.
  for (const char* file : {"out.csv", "out.vcf"}) {
    SCOPED_TRACE(file);
    CliRun exported = Run(std::string("export-addresses '") + dir_ / file + "'");
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "exported: 2\n");
    CliRun again = Run(std::string("import-addresses '") + dir_ / file + "'");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "added: 0\nskipped: 2\nrefused: 0\n");
  }
  // Sixteen characters cover BEZCHNG, FIRMA and the start of the third column's name, which pins
  // the order of the first columns without the whole header.
  EXPECT_EQ(test::ReadFile(dir_ / "out.csv").substr(0, 16), "BEZCHNG,FIRMA,NA");
}

// Exit code 2 stands for errors visible in the arguments alone, 1 for those met when a file is
// used. Each message is searched for as a part of standard error, and standard output must stay
// empty.
TEST_F(AddressBookCommandsTest, FailuresAreMessagesWithAnExitCode) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // The ending is accepted, so this file gets past the name check and fails on its content.
  test::WriteFile(dir_ / "letter.vcf", "Dear Ana,\r\n");
  const Case cases[] = {
      {"import-addresses", 2, "usage: lumo-cli import-addresses FILE"},
      {"export-addresses a.vcf b.vcf", 2, "usage: lumo-cli export-addresses FILE"},
      {"import-addresses book.txt", 2, "must end in .vcf (vCard) or .csv"},
      // No address book yet: an export creates none.
      {"export-addresses '" + dir_ / "out.vcf" + "'", 1,
       "No puede abrirse la agenda de direcciones. (" + Book() + ")"},
      {"import-addresses '" + dir_ / "none.csv" + "'", 1,
       "cannot read " + dir_ / "none.csv" + ": No such file or directory"},
      {"import-addresses '" + dir_ / "letter.vcf" + "'", 1, "holds no vCard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Checked after the whole loop, so the failed imports are covered as well as the export.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.vcf"));
  EXPECT_FALSE(std::filesystem::exists(Book())) << "the export must not create the address book";
}

// The settings file from SetUp is overwritten with unreadable text while the CSV has a proper
// header and row. The error must name the settings file, and no address book may appear.
TEST_F(AddressBookCommandsTest, ASettingsFileThatCannotBeReadStopsTheCommand) {
  test::WriteFile(dir_ / "registry.reg", "not a registry file\r\n");
  test::WriteFile(dir_ / "in.csv", "BEZCHNG\r\nAna\r\n");
  CliRun run = Run("import-addresses '" + dir_ / "in.csv" + "'");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir_ / "registry.reg"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Book()));
}

}  // namespace
}  // namespace lumo
