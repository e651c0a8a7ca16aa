#pragma once

// Files written and read by another tool: Debian's python3 with its csv module
// and python3-vobject. Texts cross between the test and a script as hex
// digits of their UTF-8 bytes, so that no quoting stands in between.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/database/table_files.h"

namespace lumo::test {

inline bool HavePythonModule(const std::string& module) {
  return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

inline std::string FromHex(const std::string& hex) {
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  }
  return out;
}

// A python list of the texts: [t('..'), ...] with t() decoding the hex.
inline std::string PythonTexts(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (const std::string& text : texts) list += "t('" + Hex(text) + "'),";
  return list + "]";
}

inline const char* kPythonPrelude =
    "import sys\n"
    "def t(h): return bytes.fromhex(h).decode('utf-8')\n"
    "def h(s): return s.encode('utf-8').hex()\n";

// Lines of hex fields separated by blanks, as a script prints them with
// print(' '.join(h(f) for f in row)), decoded.
inline std::vector<std::vector<std::string>> HexRows(const std::string& output) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::vector<std::string> row;
    std::string line = output.substr(start, end - start);
    std::size_t pos = 0;
    for (;;) {
      std::size_t blank = line.find(' ', pos);
      row.push_back(FromHex(line.substr(pos, blank - pos)));
      if (blank == std::string::npos) break;
      pos = blank + 1;
    }
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

}  // namespace lumo::test
