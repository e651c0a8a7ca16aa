#pragma once

// Helpers of the table tests: a scratch directory per test, whole-file reads
// and writes, and running Debian's python3 with python3-dbfread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumo::test {

class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("lumo_tables_") + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Debian's own interpreter: the first python3 on PATH may not see python3-* modules.
inline bool HaveDbfread() {
  return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

// Runs a python script and returns its standard output; exitCode gets the status.
inline std::string RunPython(const std::string& script, int* exitCode) {
  const std::string file = std::filesystem::temp_directory_path() /
                           ("lumo_tables_script_" + std::to_string(::getpid()) + ".py");
  WriteWholeFile(file, script);
  std::string command = "/usr/bin/python3 " + file;
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *exitCode = ::pclose(pipe);
  } else {
    *exitCode = -1;
  }
  std::filesystem::remove(file);
  return out;
}

}  // namespace lumo::test
