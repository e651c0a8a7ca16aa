#include "device_link/transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/serial/serial_device.h"
#include "platform/trace.h"

namespace lumo {
namespace {

constexpr Clock::Duration kReaderStopWait{3000};
// After the peer hung up (EOF on the pipe, EIO on a pseudo-terminal whose master
// closed) the port is retried this often instead of polled in a busy loop.
constexpr Clock::Duration kHangUpRetry{250};
constexpr Clock::Duration kWriteConstant{50};
constexpr Clock::Duration kWritePerByte{5};
constexpr std::size_t kReadChunk = 256;

int PollTimeout(Clock::Duration logical) {
  return static_cast<int>(std::max<Clock::Duration::rep>(1, GetClock().ToReal(logical).count()));
}

}  // namespace

// What the reader thread shares with its transport. The descriptors are the
// reader's own (a duplicate of the port, and the stop signal): the transport
// closes them after joining the reader, or, when it had to give the reader up,
// the reader closes them itself as it ends.
struct Transport::ReaderShared {
  int readFd = -1;
  int stopFd = -1;
  TransportClient* client = nullptr;
  std::atomic<bool> stopRequested{false};
  std::mutex ownerLock;
  Transport* owner = nullptr;  // null once the transport gave the reader up
  bool finished = false;       // under ownerLock
  ManualResetEvent finishedEvent;

  void CloseDescriptors() {
    if (readFd >= 0) ::close(readFd);
    if (stopFd >= 0) ::close(stopFd);
    readFd = stopFd = -1;
  }
};

Transport::Transport(TransportClient* client, unsigned portNumber, unsigned baudRate,
                     unsigned handshake)
    : client_(client), portNumber_(portNumber), baudRate_(baudRate), handshake_(handshake) {}

Transport::~Transport() {
  // Subclasses close in their destructors; this only makes sure that no
  // reader thread outlives the object.
  StopReader();
}

void Transport::Close() {
  if (!IsOpen()) throw CPortException(CPortException::kNotOpen);
  StopReader();
  std::lock_guard lock(writeLock_);
  ReleaseHandles();
  SetOpen(false);
}

void Transport::CloseQuietly() noexcept {
  try {
    if (IsOpen()) Close();
  } catch (...) {
    // A destructor has nobody to report to.
  }
  StopReader();
}

void Transport::Write(const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(writeLock_);
  int fd = WriteDescriptor();
  if (!IsOpen() || fd < 0) throw CPortException(CPortException::kNotOpen);
  Clock::Duration timeout = kWriteConstant + kWritePerByte * static_cast<long>(length);
  SerialDevice::WriteResult result = SerialDevice::WriteWithDeadline(fd, data, length, timeout);
  if (result.error != 0) throw CPortException(CPortException::kWriteFailed, result.error);
  if (result.written < length) throw CPortException(CPortException::kShortWrite);
}

PublishedReply Transport::TakeReply() {
  std::lock_guard lock(resultLock_);
  return std::exchange(published_, PublishedReply{});
}

void Transport::PublishReply(int result, std::uint8_t code, std::vector<std::uint8_t> data) {
  {
    std::lock_guard lock(resultLock_);
    published_.result = result;
    published_.code = code;
    published_.data = std::move(data);
  }
  replyEvent_.Set();
}

void Transport::StartReader(int readFd) {
  auto shared = std::make_shared<ReaderShared>();
  shared->client = client_;
  shared->owner = this;
  shared->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->stopFd < 0) throw CPortException(CPortException::kStopEventFailed, errno);
  shared->readFd = ::fcntl(readFd, F_DUPFD_CLOEXEC, 0);
  if (shared->readFd < 0) {
    int error = errno;
    shared->CloseDescriptors();
    throw CPortException(CPortException::kStopEventFailed, error);
  }
  try {
    readerThread_ = std::thread(&Transport::ReaderLoop, shared);
  } catch (const std::system_error& e) {
    shared->CloseDescriptors();
    throw CPortException(CPortException::kStopEventFailed, e.code().value());
  }
  reader_ = std::move(shared);
}

void Transport::StopReader() {
  if (!reader_) return;
  std::shared_ptr<ReaderShared> shared = std::move(reader_);
  shared->stopRequested.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(shared->stopFd, &one, sizeof one);

  // Close called from inside OnByte would wait for itself.
  bool onReaderThread = std::this_thread::get_id() == readerThread_.get_id();
  if (!onReaderThread) shared->finishedEvent.WaitFor(kReaderStopWait);

  std::unique_lock lock(shared->ownerLock);
  if (shared->finished) {
    lock.unlock();
    readerThread_.join();
    shared->CloseDescriptors();
    return;
  }
  shared->owner = nullptr;
  lock.unlock();
  if (!onReaderThread) Trace("Transport: reader thread did not end within 3000 ms, given up");
  readerThread_.detach();
}

void Transport::ReaderLoop(const std::shared_ptr<ReaderShared>& shared) {
  ReaderShared& s = *shared;
  bool hungUp = false;
  std::uint8_t chunk[kReadChunk];
  while (!s.stopRequested.load()) {
    pollfd fds[2] = {{s.stopFd, POLLIN, 0}, {s.readFd, POLLIN, 0}};
    int ready = ::poll(fds, hungUp ? 1 : 2, hungUp ? PollTimeout(kHangUpRetry) : -1);
    if (ready < 0) {
      if (errno != EINTR) hungUp = true;  // unexpected: back off, never spin
      continue;
    }
    if (fds[0].revents != 0) break;
    if (hungUp) {
      hungUp = false;  // the back-off passed: look at the port again
      continue;
    }
    if (fds[1].revents == 0) continue;
    ssize_t n = ::read(s.readFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      hungUp = true;  // EOF or EIO: the peer is gone; read failures are not fatal
      continue;
    }
    for (ssize_t i = 0; i < n && !s.stopRequested.load(); ++i) {
      std::uint8_t code = 0;
      std::vector<std::uint8_t> data;
      int result = -1;
      try {
        result = s.client->OnByte(chunk[i], &code, &data);
      } catch (const std::exception& e) {
        // A failure inside the handler (an acknowledgement that could not be
        // sent) must not end the reader, which would end the program.
        Trace("Transport: byte handler failed: %s", e.what());
        continue;
      }
      if (result < 0) continue;
      std::lock_guard lock(s.ownerLock);
      if (s.owner != nullptr) s.owner->PublishReply(result, code, std::move(data));
    }
  }

  bool givenUp;
  {
    std::lock_guard lock(s.ownerLock);
    s.finished = true;
    givenUp = s.owner == nullptr;
  }
  s.finishedEvent.Set();
  if (givenUp) s.CloseDescriptors();
}

}  // namespace lumo
