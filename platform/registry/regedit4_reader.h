#pragma once

#include <cstddef>
#include <string_view>

namespace lumo {

class RegistryStore;

// What kept a line of a REGEDIT4 text from being taken.
enum class Regedit4Problem {
  kNone,
  kNotRegedit4,            // the first line is not "REGEDIT4"
  kZeroByte,               // a zero byte: binary data, not text
  kUnknownLine,            // neither key, value, comment nor blank
  kBadKeyLine,             // no closing bracket, or text after it
  kBadKeyPath,             // no known root (HKEY_USERS, ...) or an empty path
  kValueOutsideKey,        // a value before any key, or below a bad or deleted key
  kBadValueName,           // unterminated quote, no "=" after the name
  kBadValueData,           // data of no known form, bad hex digits
  kUnfinishedContinuation  // a wrapped hex line ends the text
};

struct Regedit4ReadResult {
  bool isRegedit4 = false;
  std::size_t badLines = 0;
  std::size_t firstBadLine = 0;  // 1-based line number; 0 when every line was taken
  Regedit4Problem firstProblem = Regedit4Problem::kNone;

  bool Ok() const { return isRegedit4 && badLines == 0; }
};

// Reads a REGEDIT4 text (Windows-1252, CR LF or LF line ends) into a store:
// key lines "[ROOT\path]", deletions "[-ROOT\path]" and "name"=-, values
// "name"="text", @=..., dword:, hex: and hex(N): with wrapped lines, comments
// starting with ";". A line that cannot be taken is skipped and counted; the
// rest of the text is still read. A text whose first line is not "REGEDIT4" is
// not read at all.
//
// Inside quotes "\\" and "\"" stand for a backslash and a quote. Any other
// backslash is kept as it stands, so that a hand-written "C:\Lumo.txt" means
// what its writer meant.
class Regedit4Reader {
 public:
  static Regedit4ReadResult Read(std::string_view text, RegistryStore& store);
};

}  // namespace lumo
