#include "app/status_file_tail.h"

#include <algorithm>
#include <vector>

namespace lumo {

namespace {

constexpr long kChunk = 64 * 1024;

// The state of the backward scan: the line being walked from its end towards
// its start.
struct LineScan {
  std::size_t length = 0;  // bytes of the line seen so far (without its LF)
  bool endsWithCr = false;

  void Take(unsigned char byte) {
    if (length == 0) endsWithCr = byte == '\r';
    ++length;
  }
  // Whether the line ends up as an entry, and starts the next one.
  bool Finish() {
    bool entry = length > 1 || (length == 1 && !endsWithCr);
    length = 0;
    endsWithCr = false;
    return entry;
  }
};

}  // namespace

StatusFileTail::Result StatusFileTail::Find(std::FILE* file, long dataStart, std::size_t maxLines) {
  Result result;
  result.start = dataStart;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    result.readFailed = true;
    return result;
  }
  const long end = std::ftell(file);
  if (end < 0) {
    result.readFailed = true;
    return result;
  }

  std::vector<unsigned char> chunk(static_cast<std::size_t>(kChunk));
  LineScan line;
  // Counts a line that starts at `at` once its start is known; true when the
  // scan is over (the line beyond the last one taken is an entry).
  auto lineStartsAt = [&](long at) {
    if (!line.Finish()) return false;
    if (result.lines == maxLines) {
      result.leftOut = true;
      return true;
    }
    ++result.lines;
    result.start = at;
    return false;
  };

  for (long position = end; position > dataStart;) {
    const long from = std::max(dataStart, position - kChunk);
    const auto size = static_cast<std::size_t>(position - from);
    if (std::fseek(file, from, SEEK_SET) != 0 || std::fread(chunk.data(), 1, size, file) != size) {
      result = Result{dataStart, 0, false, true};
      return result;
    }
    for (std::size_t i = size; i-- > 0;) {
      if (chunk[i] == '\n') {
        if (lineStartsAt(from + static_cast<long>(i) + 1)) return result;
      } else {
        line.Take(chunk[i]);
      }
    }
    position = from;
  }
  lineStartsAt(dataStart);
  return result;
}

}  // namespace lumo
