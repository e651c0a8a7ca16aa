#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {

// Reads a regular file one byte at a time through a buffer, with positioning.
// Open refuses anything but a regular file, so that a path naming a pipe or a
// device never blocks the program.
class FileByteReader {
 public:
  static constexpr int kEnd = -1;    // end of file
  static constexpr int kError = -2;  // the file cannot be read

  FileByteReader() = default;
  ~FileByteReader();
  FileByteReader(const FileByteReader&) = delete;
  FileByteReader& operator=(const FileByteReader&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The next byte (0..255), kEnd or kError.
  int Get() {
    if (next_ < filled_) return buffer_[next_++];
    return Refill();
  }
  // Skips every byte other than a and b and returns the first a or b, kEnd or kError.
  int GetOneOf(std::uint8_t a, std::uint8_t b) {
    for (;;) {
      while (next_ < filled_) {
        const std::uint8_t c = buffer_[next_++];
        if (c == a || c == b) return c;
      }
      const int c = Refill();
      if (c < 0 || c == a || c == b) return c;
    }
  }
  // Offset of the next byte Get returns.
  std::uint64_t Tell() const { return bufferStart_ + next_; }
  bool Seek(std::uint64_t offset);
  // Size of the file, or -1.
  std::int64_t Size() const;

 private:
  int Refill();

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t bufferStart_ = 0;
};

}  // namespace lumo
