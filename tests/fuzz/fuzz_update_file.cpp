// libFuzzer target: the update file reader on arbitrary bytes. Every operation
// must give a result, never read outside its buffers, and the loaded blocks must
// be walkable record by record to exactly their lengths.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/update_file.h"

namespace {

// The reader works on files: keep one in memory and rewrite it for each input.
int MemoryFile() {
  static const int fd = memfd_create("update_file", 0);
  return fd;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  lumo::CUpdateFile file("/proc/self/fd/" + std::to_string(fd));
  if (!file.Open()) return 0;
  std::string type, version;
  const bool header = file.ReadHeader(type, version, true);
  Check(!header || (type.size() <= 3 * lumo::CUpdateFile::kMaxHeaderText &&
                    version.size() <= 3 * lumo::CUpdateFile::kMaxHeaderText));
  file.IsType(type);
  file.CompareVersion("01.03.36");

  const bool loaded = file.LoadBlocks();
  Check(loaded || file.BlockCount() == 0);
  Check(file.BlockCount() < lumo::CUpdateFile::kBlockLimit);
  std::size_t total = 0;
  std::vector<std::uint8_t> record;
  for (int block = 0; block < file.BlockCount(); ++block) {
    std::size_t position = 0;
    std::size_t walked = 0;
    for (int n; (n = file.NextRecord(block, position, record)) > 0;) {
      Check(static_cast<std::size_t>(n) == record.size() && record.size() == record[0] + 4u);
      walked += static_cast<std::size_t>(n);
    }
    Check(walked == file.BlockLength(block));
    total += walked;
  }
  Check(total == file.TotalLength());
  Check(total <= size / 2);
  std::vector<std::uint8_t> block;
  file.ReadBlock(block);
  file.Close();
  return 0;
}
