/*
 * Reads and writes whole files as bytes, without newline translation. A file that cannot be opened
 * reads as an empty string.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <iterator>

namespace lumo::test {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lumo::test
