#include "platform/xbase/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace lumo::xbase {

namespace {

// Repeats pread or pwrite until every byte has moved; an interrupted call is
// retried, and an end of file or an error fails.
template <typename Byte, typename Transfer>
bool TransferAll(int fd, Byte* p, std::size_t size, std::uint64_t offset, Transfer transfer) {
  while (size > 0) {
    ssize_t n = transfer(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  return TransferAll(fd, static_cast<char*>(data), size, offset, ::pread);
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return TransferAll(fd, static_cast<const char*>(data), size, offset, ::pwrite);
}

}  // namespace lumo::xbase
