#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::xbase {

// Whole reads and writes at an offset (retried on interruption and short
// transfers). ReadAt fails when the file ends before size bytes.
bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset);
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

// Creates a new file beside path for writing a replacement (mode 0600 until
// the caller sets it). Returns the descriptor, or -1; tempPath gets its name.
int CreateSiblingTemp(const std::string& path, std::string* tempPath);

// Syncs tempFd and renames the temporary file over path, then syncs the
// directory, so that path names either the old or the new file after a crash.
bool CommitSibling(int tempFd, const std::string& tempPath, const std::string& path);

}  // namespace lumo::xbase
