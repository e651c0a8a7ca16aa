#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "device_link/transport.h"

namespace lumo {

// The transport of the CAPI path: an anonymous pipe. The CAPI side writes the
// bytes it receives into the write end; the reader decodes them from the read
// end like bytes from the serial port.
class PipePort : public Transport {
 public:
  explicit PipePort(TransportClient* client);
  ~PipePort() override;

  // pipe2 (code 1 on failure), then the stop signal and the reader (768).
  void Open() override;
  // Closes the write end first, then stops the reader and closes the read end.
  void Close() override;

  // The write end for the CAPI side (-1 while closed): a blocking descriptor,
  // O_CLOEXEC. A writer that must not block while the pipe is full uses Feed.
  int WriteEnd() const { return writeFd_; }
  // Writes bytes into the write end within 50 ms + 5 ms per byte (logical);
  // throws CPortException 2 (not open), 512 or 513 like Write.
  void Feed(const std::uint8_t* data, std::size_t length) { Write(data, length); }

 protected:
  int WriteDescriptor() const override { return writeFd_; }
  void ReleaseHandles() override;

 private:
  void CloseWriteEnd();

  // Atomic: the CAPI side reads WriteEnd() on its own thread.
  std::atomic<int> readFd_{-1};
  std::atomic<int> writeFd_{-1};
};

}  // namespace lumo
