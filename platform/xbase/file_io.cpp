#include "platform/xbase/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

int CreateSiblingTemp(const std::string& path, std::string* tempPath) {
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  tempPath->assign(name.data());
  return fd;
}

bool CommitSibling(int tempFd, const std::string& tempPath, const std::string& path) {
  if (::fsync(tempFd) != 0 || ::rename(tempPath.c_str(), path.c_str()) != 0) return false;
  std::string::size_type slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);  // best effort: the rename has happened either way
    ::close(dirFd);
  }
  return true;
}

}  // namespace lumo::xbase
