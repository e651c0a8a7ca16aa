#pragma once

#include <cstddef>
#include <cstdint>

namespace lumo::xbase {

// The first bytes of a file mapped shared and writable, so that a change of
// them is a store into the file's page cache instead of a system call: what
// is stored is in the file (for every other reader, and across a crash of the
// program) as soon as the store is done, as with a write.
//
// A file cut to nothing behind the program's back would make such a store
// fault (SIGBUS): the store is guarded, and fails instead of ending the
// program. Where the file cannot be mapped, Store reports false at once and
// the caller writes.
class MappedHeader {
 public:
  MappedHeader() = default;
  ~MappedHeader() { Unmap(); }
  MappedHeader(const MappedHeader&) = delete;
  MappedHeader& operator=(const MappedHeader&) = delete;

  // Maps bytes 0..size-1 of the open file; false (nothing mapped) when the
  // file system does not allow it.
  bool Map(int fd, std::size_t size);
  void Unmap();
  bool Mapped() const { return bytes_ != nullptr; }

  // Copies size bytes to offset. False when nothing is mapped or the file
  // no longer holds the bytes.
  bool Store(std::size_t offset, const std::uint8_t* data, std::size_t size);

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace lumo::xbase
