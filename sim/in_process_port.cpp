/*
 * Joins a transport to a SimDevice over a socket pair. What the program writes comes out at
 * farFd_, where DeviceLoop reads it and calls device_.Receive; the device's output goes through
 * Deliver into farFd_ and is read at the program's end. Open sets up the sockets, the device
 * thread, the output and the reader in that order. Close detaches the output, joins the thread and
 * then closes the transport.
 */
#include "sim/in_process_port.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "device_link/serial_port.h"
#include "platform/serial/serial_device.h"

namespace lumo::sim {

namespace {

constexpr Clock::Duration kDeliverWait{2000};
constexpr std::size_t kReadChunk = 256;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

InProcessPort::InProcessPort(TransportClient* client, SimDevice& device, unsigned deviceCom,
                             unsigned portNumber, unsigned baudRate, unsigned handshake)
    : Transport(client, portNumber, baudRate, handshake), device_(device), deviceCom_(deviceCom) {}

InProcessPort::~InProcessPort() {
  CloseQuietly();
}

void InProcessPort::Open() {
  if (IsOpen()) Close();
  if (Port() != deviceCom_) {
    throw CPortException(CPortException::kOpenFailed, ENODEV, SerialPort::UnassignedDetail(Port()));
  }
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
    throw CPortException(CPortException::kOpenFailed, errno);
  }
  int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0) {
    int error = errno;
    CloseFd(fds[0]);
    CloseFd(fds[1]);
    throw CPortException(CPortException::kOpenFailed, error);
  }
  {
    std::lock_guard lock(WriteLock());
    pcFd_ = fds[0];
  }
  {
    std::lock_guard lock(farLock_);
    farFd_ = fds[1];
  }
  stopFd_ = stopFd;
  try {
    // The thread gets the descriptors by value and uses them without farLock_, so it must be
    // joined before ReleaseHandles closes them.
    deviceThread_ = std::thread(&InProcessPort::DeviceLoop, this, fds[1], stopFd);
  } catch (const std::system_error& e) {
    ReleaseHandles();
    throw CPortException(CPortException::kOpenFailed, e.code().value());
  }
  // Open before the reader starts, as a serial port: a message the device
  // sends at once is acknowledged from the reader through this port.
  SetOpen(true);
  device_.SetOutput(
      [this](const std::uint8_t* bytes, std::size_t length) { Deliver(bytes, length); });
  try {
    StartReader(fds[0]);
  } catch (const CPortException&) {
    // The output is detached and the thread joined before the handles are released, since both
    // work on those descriptors.
    device_.SetOutput(nullptr);
    SetOpen(false);
    StopDeviceThread();
    std::lock_guard lock(WriteLock());
    ReleaseHandles();
    throw;
  }
}

void InProcessPort::Close() {
  if (!IsOpen()) throw CPortException(CPortException::kNotOpen);
  device_.SetOutput(nullptr);  // waits for a delivery in progress
  StopDeviceThread();
  Transport::Close();
}

void InProcessPort::StopDeviceThread() {
  if (!deviceThread_.joinable()) return;
  const std::uint64_t one = 1;
  // DeviceLoop polls without a timeout, so this write to the eventfd is what wakes it; the join
  // could otherwise wait forever.
  [[maybe_unused]] ssize_t ignored = ::write(stopFd_, &one, sizeof one);
  deviceThread_.join();
}

void InProcessPort::ReleaseHandles() {
  int pc = pcFd_.exchange(-1);
  CloseFd(pc);
  std::lock_guard lock(farLock_);
  CloseFd(farFd_);
  CloseFd(stopFd_);
}

bool InProcessPort::Deliver(const std::uint8_t* bytes, std::size_t length) {
  // The lock is held through the whole write, up to 2000 ms, so ReleaseHandles cannot close the
  // descriptor in the middle of it.
  std::lock_guard lock(farLock_);
  if (farFd_ < 0) return false;
  SerialDevice::WriteResult result =
      SerialDevice::WriteWithDeadline(farFd_, bytes, length, kDeliverWait);
  return result.error == 0 && result.written == length;
}

void InProcessPort::DeviceLoop(int farFd, int stopFd) {
  std::uint8_t chunk[kReadChunk];
  for (;;) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {farFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins over bytes still waiting, which are then not passed to the device.
    if (fds[0].revents != 0) return;
    ssize_t n = ::read(farFd, chunk, sizeof chunk);
    if (n > 0) {
      device_.Receive(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return;  // the program's end is gone
    }
  }
}

}  // namespace lumo::sim
