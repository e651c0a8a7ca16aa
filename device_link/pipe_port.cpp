/*
 * Carries received bytes through an anonymous pipe whose read end feeds the reader. Each
 * descriptor is swapped for -1 as it is closed, so none is closed twice.
 */
#include "device_link/pipe_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "resources/string_table.h"

namespace lumo {
namespace {

std::string PipeFailureDetail(int error) {
  std::string text = LoadString(StringId::kPipeFailed);
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::generic_category().message(error));
  return text;
}

}  // namespace

PipePort::PipePort(TransportClient* client) : Transport(client) {}

PipePort::~PipePort() {
  // Called here because virtual calls from the base destructor would no longer reach this class's
  // overrides.
  CloseQuietly();
}

void PipePort::Open() {
  if (IsOpen()) Close();
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    // Saved at once, since loading the message text may change errno.
    int error = errno;
    throw CPortException(CPortException::kOpenFailed, error, PipeFailureDetail(error));
  }
  // Only the read end is non-blocking: the reader polls it.
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // The members do not hold the descriptors yet, so a failed reader start must close both here.
  try {
    StartReader(fds[0]);
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  {
    std::lock_guard lock(WriteLock());
    readFd_ = fds[0];
    writeFd_ = fds[1];
  }
  SetOpen(true);
}

void PipePort::Close() {
  if (!IsOpen()) throw CPortException(CPortException::kNotOpen);
  // With the write end closed, the reader meets end of file once the pipe is drained.
  CloseWriteEnd();
  Transport::Close();
}

void PipePort::CloseWriteEnd() {
  std::lock_guard lock(WriteLock());
  int fd = writeFd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void PipePort::ReleaseHandles() {
  for (std::atomic<int>* end : {&writeFd_, &readFd_}) {
    int fd = end->exchange(-1);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace lumo
