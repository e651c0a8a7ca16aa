/*
 * Creates a connected terminal pair and gives the peer timed reads and complete writes on the
 * master. The constructor opens both ends and makes them raw; afterwards -1 marks a closed
 * descriptor, which makes closing repeatable and lets ReadMaster return at once.
 */
#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace lumo {
namespace {

// Without raw mode the terminal would echo the master's bytes back to it and translate line ends.
void MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
}

// A child process that inherited an end would keep it open, and closing it here would then cause
// no hang-up.
void SetCloseOnExec(int fd) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  char name[PATH_MAX] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  slavePath_ = name;
  SetCloseOnExec(master_);
  SetCloseOnExec(slave_);
  MakeRaw(slave_);
  MakeRaw(master_);
}

PseudoTerminal::~PseudoTerminal() {
  CloseSlave();
  CloseMaster();
}

bool PseudoTerminal::WriteMaster(const std::uint8_t* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(master_, data + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> PseudoTerminal::ReadMaster(std::size_t count,
                                                     Clock::Duration logicalTimeout) {
  Clock& clock = GetClock();
  // Fixed once, so bytes that trickle in do not extend the wait.
  const Clock::TimePoint deadline = clock.Now() + logicalTimeout;
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count && master_ >= 0) {
    auto left = std::chrono::duration_cast<Clock::Duration>(deadline - clock.Now());
    if (left <= Clock::Duration::zero()) break;
    pollfd in{master_, POLLIN, 0};
    // At least 1 ms: a remainder rounded to 0 would make poll return at once and end the read
    // early.
    int waitMs = static_cast<int>(std::max<Clock::Duration::rep>(1, clock.ToReal(left).count()));
    int ready = ::poll(&in, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::uint8_t chunk[256];
    // Takes no more than was asked for: with count 300 and 256 bytes held, at most 44.
    ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: no slave open
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PseudoTerminal::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace lumo
