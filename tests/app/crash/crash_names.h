#pragma once

#include <string>

namespace lumo::test {

// The text a crash writer stores in its n-th write (part tells the records of
// one write apart); every run of a writer has its own number, so its records
// and values are told apart from those of the runs before it.
inline std::string CrashName(int run, long write, int part) {
  return "S" + std::to_string(run) + "C" + std::to_string(write) + "R" + std::to_string(part);
}

// The files each kind of writer writes, in its folder.
inline constexpr const char* kCrashRegistryFile = "registry.reg";
inline constexpr const char* kCrashAddressFile = "Adressen.dbf";
inline constexpr const char* kCrashChargeFile = "Gebuehr.dbf";
inline constexpr const char* kCrashReportFile = "Lumo.txt";

}  // namespace lumo::test
