/*
 * Serves file bytes out of a 64 KiB block, so that the getters in the header call read() only when
 * next_ has reached filled_. bufferStart_ is the file offset of buffer_[0]: the reading position
 * is bufferStart_ + next_, while the descriptor stands at bufferStart_ + filled_. Refill and Seek
 * have to keep both sums true.
 */
#include "update/file_byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumo {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

FileByteReader::~FileByteReader() {
  Close();
}

bool FileByteReader::Open(const std::string& path) {
  Close();
  // O_NONBLOCK keeps open() from waiting on a pipe; the file type is checked next.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  buffer_.resize(kBufferSize);
  next_ = filled_ = 0;
  bufferStart_ = 0;
  return true;
}

void FileByteReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  next_ = filled_ = 0;
  bufferStart_ = 0;
}

int FileByteReader::Refill() {
  if (fd_ < 0) return kError;
  // The used-up block is counted before the counters are cleared, so Tell still gives the offset
  // reached when read() then reports the end.
  bufferStart_ += filled_;
  next_ = filled_ = 0;
  ssize_t n;
  do {
    n = read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return kError;
  if (n == 0) return kEnd;
  filled_ = static_cast<std::size_t>(n);
  return buffer_[next_++];
}

bool FileByteReader::Seek(std::uint64_t offset) {
  if (fd_ < 0) return false;
  // The upper bound is inclusive: with bufferStart_ 65536 and filled_ 100, offset 65636 sets next_
  // to 100 and the next Get refills from where the descriptor already stands.
  if (offset >= bufferStart_ && offset <= bufferStart_ + filled_) {
    next_ = static_cast<std::size_t>(offset - bufferStart_);
    return true;
  }
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  bufferStart_ = offset;
  next_ = filled_ = 0;
  return true;
}

std::int64_t FileByteReader::Size() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

}  // namespace lumo
