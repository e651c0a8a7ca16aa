#pragma once

#include <cstddef>
#include <cstdio>

namespace lumo {

// Where the last lines of a status report file begin, found by reading the
// file backwards in fixed chunks: the memory used does not grow with the file.
// A line counts as an entry unless it is blank (empty, or a lone CR before
// its LF), as the loader skips blank lines.
class StatusFileTail {
 public:
  struct Result {
    long start = 0;           // offset of the first line to read
    std::size_t lines = 0;    // entry lines from start to the end (at most maxLines)
    bool leftOut = false;     // entry lines before start were not taken
    bool readFailed = false;  // the file could not be read (start then is dataStart)
  };

  // Looks at [dataStart, end of file) of file; the file position afterwards is
  // undefined.
  static Result Find(std::FILE* file, long dataStart, std::size_t maxLines);
};

}  // namespace lumo
