#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::test {

// A temporary folder per test for update files.
class UpdateFileFolder : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_ / name; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = PathOf(name);
    WriteFile(path, bytes);
    return path;
  }

  TempFolder dir_;
};

// The header of an update file with CR LF line ends.
inline std::string Header(const std::string& type, const std::string& version) {
  return ";" + type + "\r\n;" + version + "\r\n";
}

}  // namespace lumo::test
