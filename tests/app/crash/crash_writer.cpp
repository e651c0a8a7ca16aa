// crash_writer KIND FOLDER RUN: writes one kind of file in FOLDER in a loop
// until it is killed, the way the program writes it. After each write that
// succeeded it announces on standard output "<n>\n", n counting the completed
// writes (for the status report: the lines the saved file holds). Kinds:
//   settings        the settings saved to the registry file, a value changed
//   address-append  one address appended to the address table
//   address-pack    two addresses appended, the first deleted, the table
//                   packed, the second rewritten
//   charge-append   one call appended to the charge table
//   status-report   one line added to the status report, the report saved
// Exits with 2 when a write fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addressbook/address_table.h"
#include "app/status_report.h"
#include "platform/registry/registry_file.h"
#include "records/charge_table.h"
#include "settings/settings.h"
#include "tests/app/crash/crash_names.h"

namespace lumo::test {
namespace {

void Announce(long n) {
  const std::string line = std::to_string(n) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::exit(3);
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "crash_writer: %s failed\n", what);
  return 2;
}

int SaveSettings(const std::string& folder, int run) {
  RegistryFile file(folder + "/" + kCrashRegistryFile);
  file.Load();
  CSettings settings;
  settings.LoadAll(file.Store(), ScreenSize{1920, 1080});
  for (long n = 1;; ++n) {
    settings.AddressFile = CrashName(run, n, 0);
    settings.SaveAll(file.Store());
    if (!file.Save()) return Fail("settings save");
    Announce(n);
  }
}

AddressRecord Address(const std::string& designation, const char* telephone) {
  AddressRecord record;
  record[AddressRecord::kDesignation] = designation;
  record[AddressRecord::kTelephone] = telephone;
  return record;
}

int AppendAddresses(const std::string& folder, int run) {
  AddressTable table;
  if (!table.Open(folder + "/" + kCrashAddressFile)) return Fail("address table open");
  for (long n = 1;; ++n) {
    if (table.Append(Address(CrashName(run, n, 0), "1")) != AddressTable::kStored) {
      return Fail("address append");
    }
    Announce(n);
  }
}

int WriteAndPackAddresses(const std::string& folder, int run) {
  AddressTable table;
  if (!table.Open(folder + "/" + kCrashAddressFile)) return Fail("address table open");
  for (long n = 1;; ++n) {
    if (table.Append(Address(CrashName(run, n, 1), "1")) != AddressTable::kStored ||
        table.Append(Address(CrashName(run, n, 2), "1")) != AddressTable::kStored) {
      return Fail("address append");
    }
    if (!table.Delete(table.RecordCount() - 1) || !table.Pack()) return Fail("address pack");
    if (table.Write(table.RecordCount(), Address(CrashName(run, n, 2), "W")) !=
        AddressTable::kStored) {
      return Fail("address write");
    }
    Announce(n);
  }
}

int AppendCharges(const std::string& folder, int run) {
  ChargeTable table;
  if (!table.Open(folder + "/" + kCrashChargeFile)) return Fail("charge table open");
  for (long n = 1;; ++n) {
    ChargeRecord record;
    record.number = CrashName(run, n, 0);
    record.units = static_cast<unsigned>(n % 1000);
    if (!table.Append(record)) return Fail("charge append");
    Announce(n);
  }
}

int SaveStatusReport(const std::string& folder, int run) {
  const std::string path = folder + "/" + kCrashReportFile;
  CStatusReport report;
  report.Load(path);
  for (long n = 1;; ++n) {
    report.AddEntry(CrashName(run, n, 0), static_cast<int>(n % 5) - 1);
    if (!report.Save(path)) return Fail("status report save");
    Announce(static_cast<long>(report.Count()));
  }
}

}  // namespace
}  // namespace lumo::test

int main(int argc, char** argv) {
  using namespace lumo::test;
  if (argc != 4) {
    std::fprintf(stderr, "usage: crash_writer KIND FOLDER RUN\n");
    return 1;
  }
  const std::string kind = argv[1];
  const std::string folder = argv[2];
  const int run = std::atoi(argv[3]);
  if (kind == "settings") return SaveSettings(folder, run);
  if (kind == "address-append") return AppendAddresses(folder, run);
  if (kind == "address-pack") return WriteAndPackAddresses(folder, run);
  if (kind == "charge-append") return AppendCharges(folder, run);
  if (kind == "status-report") return SaveStatusReport(folder, run);
  std::fprintf(stderr, "crash_writer: unknown kind %s\n", kind.c_str());
  return 1;
}
