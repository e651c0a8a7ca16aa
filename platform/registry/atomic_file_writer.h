#pragma once

#include <string>
#include <string_view>

namespace lumo {

// Replaces a file so that it holds either its old or its new content, never
// half of either: the bytes go to a temporary file in the same folder (named
// as TemporaryFile names them), which is flushed to the disk and then renamed
// over the file. A failure leaves the old file as it was and removes the
// temporary file. A file the user may not write is left alone, although the
// rename could replace it: the save fails with the error creating it would
// give (EACCES, EROFS). Missing folders are created
// (mode 0700). A new file gets mode 0600; a replaced one keeps its mode. A
// symbolic link keeps pointing where it did: the file it leads to is replaced.
class AtomicFileWriter {
 public:
  // On failure *error (if given) receives the errno value.
  static bool Write(const std::string& path, std::string_view bytes, int* error = nullptr);
  static bool CreateFolders(const std::string& folder, int* error = nullptr);
};

}  // namespace lumo
