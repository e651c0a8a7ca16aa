#pragma once

#include <chrono>
#include <cstddef>

#include "platform/clock.h"

namespace lumo::sim {

// Holds bytes back to the speed of a serial line (default 19200 baud with 10
// bits a byte: start, 8 data, stop, about 1920 bytes a second). The schedule
// is absolute: each chunk ends one byte time per byte after the later of now
// and the end of the previous chunk, so rounding the sleeps to whole logical
// milliseconds never makes the line slower or faster on average. All waits go
// through the program clock. Not thread-safe: one pacer per direction.
class LinePacer {
 public:
  explicit LinePacer(unsigned baud = 19200, unsigned bitsPerByte = 10);

  // Waits until length bytes, starting now or after the bytes already paced,
  // have passed the line.
  void Pace(std::size_t length);

  std::chrono::nanoseconds ByteTime() const { return byteTime_; }

 private:
  std::chrono::nanoseconds byteTime_;
  Clock::TimePoint lineFreeAt_{};
};

}  // namespace lumo::sim
