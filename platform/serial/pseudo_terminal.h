#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace lumo {

// A pseudo-terminal pair for tests and the simulator: the program opens the
// slave by its path like a serial port; the peer talks through the master.
// Both ends are in raw mode. The object also keeps a descriptor of the slave
// open, so the master does not see a hang-up while the port is closed between
// two opens (a device search opens and closes it repeatedly); the slave's line
// settings can be read through SlaveFd().
class PseudoTerminal {
 public:
  // Throws std::system_error when no pseudo-terminal can be made.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int MasterFd() const { return master_; }
  int SlaveFd() const { return slave_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Writes all bytes to the master; false when the write failed.
  bool WriteMaster(const std::uint8_t* data, std::size_t length);
  bool WriteMaster(const std::vector<std::uint8_t>& bytes) {
    return WriteMaster(bytes.data(), bytes.size());
  }
  // Reads from the master until count bytes arrived or the logical time-out of
  // the program clock passed; returns what arrived.
  std::vector<std::uint8_t> ReadMaster(std::size_t count, Clock::Duration logicalTimeout);

  // Closing the master hangs the slave up (reads there fail with EIO).
  void CloseMaster();
  void CloseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace lumo
