#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::xbase {

// Whole reads and writes at an offset (retried on interruption and short
// transfers). ReadAt fails when the file ends before size bytes.
bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset);
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

}  // namespace lumo::xbase
