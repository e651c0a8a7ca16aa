#include "sim/pty_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/trace.h"

namespace lumo::sim {

namespace {

constexpr std::size_t kReadChunk = 256;
constexpr std::size_t kPacedWriteChunk = 64;
// How often the reader looks whether the program opened the port again.
constexpr Clock::Duration kPeerPoll{20};
// How long a write may wait for room before the bytes count as lost.
constexpr Clock::Duration kWriteStall{2000};

int RealMs(Clock::Duration logical) {
  return static_cast<int>(std::max<Clock::Duration::rep>(1, GetClock().ToReal(logical).count()));
}

}  // namespace

PtySimulator::PtySimulator(SimDevice& device, bool paceAtLineRate)
    : device_(device), paced_(paceAtLineRate) {
  // Without a slave descriptor of our own the master sees a hang-up while the
  // program has the port closed, which tells us nobody listens.
  pty_.CloseSlave();
  ::fcntl(pty_.MasterFd(), F_SETFL, ::fcntl(pty_.MasterFd(), F_GETFL) | O_NONBLOCK);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  device_.SetOutput(
      [this](const std::uint8_t* bytes, std::size_t length) { Write(bytes, length); });
  reader_ = std::thread([this] { ReaderLoop(); });
}

PtySimulator::~PtySimulator() {
  stopping_ = true;
  device_.SetOutput(nullptr);  // waits for a write in progress
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(stopFd_, &one, sizeof one);
  reader_.join();
  ::close(stopFd_);
}

void PtySimulator::ReaderLoop() {
  std::uint8_t buffer[kReadChunk];
  while (!stopping_) {
    pollfd fds[2] = {{pty_.MasterFd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
      if (n > 0) {
        peerSeen_ = true;
        bytesReceived_ += static_cast<std::uint64_t>(n);
        if (paced_) inPacer_.Pace(static_cast<std::size_t>(n));
        device_.Receive(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLIN)) WaitForPeer();
  }
}

void PtySimulator::WaitForPeer() {
  const bool wrote = wroteToPeer_.exchange(false);
  if (peerSeen_ || wrote) {
    peerSeen_ = false;
    DiscardUndelivered();
  }
  pollfd stop{stopFd_, POLLIN, 0};
  ::poll(&stop, 1, RealMs(kPeerPoll));
}

void PtySimulator::DiscardUndelivered() {
  // Bytes the device wrote after the program closed the port wait in the
  // slave's input queue; a real line would have lost them. The kernel moves
  // written bytes to that queue asynchronously, so drain it until it stays
  // empty for a moment instead of flushing what happens to be there now.
  std::lock_guard<std::mutex> lock(peerMutex_);
  int fd = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  std::uint8_t sink[kReadChunk];
  for (int quietPolls = 0; quietPolls < 2;) {
    ssize_t n = ::read(fd, sink, sizeof sink);
    if (n > 0) {
      bytesDiscarded_ += static_cast<std::uint64_t>(n);
      quietPolls = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 5) <= 0) ++quietPolls;
  }
  ::close(fd);
}

bool PtySimulator::PeerPresent() const {
  pollfd out{pty_.MasterFd(), POLLOUT, 0};
  if (::poll(&out, 1, 0) < 0) return true;
  return (out.revents & POLLHUP) == 0;
}

void PtySimulator::Write(const std::uint8_t* bytes, std::size_t length) {
  if (!paced_) return WriteChunk(bytes, length);
  for (std::size_t done = 0; done < length && !stopping_;) {
    const std::size_t chunk = std::min(kPacedWriteChunk, length - done);
    outPacer_.Pace(chunk);
    WriteChunk(bytes + done, chunk);
    done += chunk;
  }
}

void PtySimulator::WriteChunk(const std::uint8_t* bytes, std::size_t length) {
  std::lock_guard<std::mutex> lock(peerMutex_);
  if (stopping_ || !PeerPresent()) {
    bytesDropped_ += length;
    return;
  }
  Clock& clock = GetClock();
  const Clock::TimePoint giveUp = clock.Now() + kWriteStall;
  std::size_t done = 0;
  while (done < length && !stopping_) {
    ssize_t n = ::write(pty_.MasterFd(), bytes + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // Counted as they go out, not after the chunk: the program may have
      // read them before the loop ends.
      bytesSent_ += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (clock.Now() >= giveUp) break;
    pollfd fds[2] = {{pty_.MasterFd(), POLLOUT, 0}, {stopFd_, POLLIN, 0}};
    ::poll(fds, 2, RealMs(Clock::Duration(50)));
  }
  if (done > 0) wroteToPeer_ = true;
  if (done < length) {
    bytesDropped_ += length - done;
    Trace("sim: %zu bytes for the PC lost (nobody reads the port)\n", length - done);
  }
}

}  // namespace lumo::sim
