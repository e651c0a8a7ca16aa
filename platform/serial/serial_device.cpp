#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <utility>

namespace lumo {
namespace {

struct BaudEntry {
  unsigned rate;
  speed_t speed;
};

constexpr std::array<BaudEntry, 8> kBaudRates = {{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

// Pseudo-terminals and some adapters do not know modem-line requests.
bool IsUnsupportedRequest(int error) {
  return error == ENOTTY || error == EINVAL;
}

bool SameLine(const termios& wanted, const termios& actual) {
  constexpr tcflag_t kLineBits = CSIZE | PARENB | CSTOPB | CRTSCTS;
  return (wanted.c_cflag & kLineBits) == (actual.c_cflag & kLineBits) &&
         cfgetospeed(&wanted) == cfgetospeed(&actual) &&
         cfgetispeed(&wanted) == cfgetispeed(&actual);
}

}  // namespace

SerialDevice::~SerialDevice() {
  Close();
}

SerialDevice::SerialDevice(SerialDevice&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

SerialDevice& SerialDevice::operator=(SerialDevice&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::optional<SerialDevice::Failure> SerialDevice::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure{Step::kOpen, errno};
  // Something that is no terminal at all is refused when its line settings are
  // read, with the clearer answer.
  if (::ioctl(fd, TIOCEXCL) != 0 && !IsUnsupportedRequest(errno)) {
    int error = errno;
    ::close(fd);
    return Failure{Step::kOpen, error};
  }
  fd_ = fd;
  path_ = path;
  return std::nullopt;
}

std::optional<speed_t> SerialDevice::SpeedFor(unsigned baudRate) {
  auto it = std::find_if(kBaudRates.begin(), kBaudRates.end(),
                         [baudRate](const BaudEntry& e) { return e.rate == baudRate; });
  if (it == kBaudRates.end()) return std::nullopt;
  return it->speed;
}

bool SerialDevice::ApplyLineSettings(termios& settings, unsigned baudRate, unsigned handshake) {
  std::optional<speed_t> speed = SpeedFor(baudRate);
  if (!speed || !IsKnownHandshake(handshake)) return false;
  termios t = settings;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  switch (handshake) {
    case kXonXoff:
      t.c_iflag |= IXON | IXOFF;
      t.c_cc[VSTART] = kXon;
      t.c_cc[VSTOP] = kXoff;
      break;
    case kRtsCts:
      t.c_cflag |= CRTSCTS;
      break;
    default:
      break;
  }
  // Reads are non-blocking and polled; these only matter to a blocking reader.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  settings = t;
  return true;
}

std::optional<SerialDevice::Failure> SerialDevice::Configure(unsigned baudRate,
                                                             unsigned handshake) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) return Failure{Step::kReadSettings, errno};
  if (!ApplyLineSettings(settings, baudRate, handshake)) {
    return Failure{Step::kWriteSettings, EINVAL};
  }
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return Failure{Step::kWriteSettings, errno};
  // tcsetattr succeeds when any part of the request was taken: check the line.
  termios actual{};
  if (::tcgetattr(fd_, &actual) != 0) return Failure{Step::kWriteSettings, errno};
  if (!SameLine(settings, actual)) return Failure{Step::kWriteSettings, EINVAL};
  return RaiseModemLines();
}

std::optional<SerialDevice::Failure> SerialDevice::RaiseModemLines() {
  // DTR tells the device that we are there. RTS is raised in every mode; with
  // CRTSCTS the driver then runs it as the receive handshake.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIS, &lines) != 0 && !IsUnsupportedRequest(errno)) {
    return Failure{Step::kWriteSettings, errno};
  }
  return std::nullopt;
}

int SerialDevice::RestartOutput() {
  if (fd_ < 0) return EBADF;
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) return errno;
  if ((settings.c_iflag & IXON) == 0) return 0;
  termios off = settings;
  off.c_iflag &= ~IXON;
  if (::tcsetattr(fd_, TCSANOW, &off) != 0) return errno;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return errno;
  return 0;
}

int SerialDevice::Release() {
  path_.clear();
  return std::exchange(fd_, -1);
}

void SerialDevice::Close() {
  if (fd_ < 0) return;
  // Exclusive use is a property of the terminal, not of our descriptor: end it,
  // or a terminal that stays open elsewhere refuses the next open.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

SerialDevice::WriteResult SerialDevice::WriteWithDeadline(int fd, const std::uint8_t* data,
                                                          std::size_t length,
                                                          Clock::Duration logicalTimeout) {
  Clock& clock = GetClock();
  const Clock::TimePoint deadline = clock.Now() + logicalTimeout;
  WriteResult result;
  while (result.written < length) {
    // Waiting for room first and writing at most PIPE_BUF bytes keeps a
    // blocking descriptor (a pipe's write end) from blocking past the deadline.
    auto left = std::chrono::duration_cast<Clock::Duration>(deadline - clock.Now());
    if (left <= Clock::Duration::zero()) return result;
    pollfd out{fd, POLLOUT, 0};
    int waitMs = static_cast<int>(std::max<Clock::Duration::rep>(1, clock.ToReal(left).count()));
    int ready = ::poll(&out, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      result.error = errno;
      return result;
    }
    if (ready == 0) continue;  // the deadline check above ends it
    std::size_t chunk = std::min<std::size_t>(length - result.written, PIPE_BUF);
    ssize_t n = ::write(fd, data + result.written, chunk);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      result.error = errno;
      return result;
    }
  }
  return result;
}

}  // namespace lumo
