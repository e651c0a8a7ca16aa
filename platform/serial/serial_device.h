#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace lumo {

// A serial device opened through termios: exclusive, non-blocking (the owner
// polls it), configured as a raw 8N1 line with one of three flow control modes.
class SerialDevice {
 public:
  // Flow control modes.
  enum Handshake : unsigned {
    kNoHandshake = 0,  // no flow control
    kXonXoff = 1,      // XON/XOFF both ways
    kRtsCts = 2,       // CTS output flow control, RTS run by the driver
  };

  // The step that failed, and errno.
  enum class Step { kOpen, kReadSettings, kWriteSettings };
  struct Failure {
    Step step;
    int error;
  };

  struct WriteResult {
    std::size_t written = 0;
    int error = 0;  // errno of a failed write; 0 when it only ran out of time
  };

  SerialDevice() = default;
  ~SerialDevice();
  SerialDevice(SerialDevice&& other) noexcept;
  SerialDevice& operator=(SerialDevice&& other) noexcept;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, then TIOCEXCL so nobody else
  // opens it while we hold it.
  std::optional<Failure> Open(const std::string& path);
  // Reads the line settings, applies baud rate, 8N1 and the flow control mode,
  // writes them back and raises DTR and RTS. Modem-line requests a device does
  // not know (pseudo-terminals answer ENOTTY) are skipped.
  std::optional<Failure> Configure(unsigned baudRate, unsigned handshake);

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Restarts output that an XOFF from the line suspended: with XON/XOFF on,
  // a 0x13 that line noise made holds every write until a 0x11 comes.
  // tcflow(TCOON) does not undo a received XOFF on Linux (only a TCOOFF);
  // switching IXON off starts a stopped terminal, and it is switched on again
  // at once. Does nothing without IXON. Returns 0 or errno.
  int RestartOutput();
  // Gives the descriptor to the caller (the device is then no longer closed here).
  int Release();
  // Ends exclusive use and closes the device.
  void Close();

  static bool IsKnownHandshake(unsigned handshake) { return handshake <= kRtsCts; }
  // termios speed for a baud rate; nullopt for a rate the program does not use.
  static std::optional<speed_t> SpeedFor(unsigned baudRate);
  // The line settings on a record read from the device. False for an unknown
  // baud rate or handshake mode (the record is then unchanged).
  static bool ApplyLineSettings(termios& settings, unsigned baudRate, unsigned handshake);

  // Writes all bytes to fd within the logical time-out of the program clock,
  // waiting with poll() while a non-blocking descriptor is full and retrying
  // after signals.
  static WriteResult WriteWithDeadline(int fd, const std::uint8_t* data, std::size_t length,
                                       Clock::Duration logicalTimeout);

 private:
  std::optional<Failure> RaiseModemLines();

  int fd_ = -1;
  std::string path_;
};

}  // namespace lumo
