#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/serial/pseudo_terminal.h"
#include "sim/line_pacer.h"
#include "sim/sim_device.h"

namespace lumo::sim {

// Runs a SimDevice on a pseudo-terminal: the program opens SlavePath() like a
// COM port; a reader thread feeds the device what arrives on the master, and
// the device's output is written to the master. Like a real line, output that
// nobody has the port open for is lost, and what the device sent while the
// port was closed is not delivered when it is opened again. With pacing, both
// directions move at 19200 baud, 10 bits a byte, through the program clock.
// Destroy the simulator before the device.
class PtySimulator {
 public:
  explicit PtySimulator(SimDevice& device, bool paceAtLineRate = false);
  ~PtySimulator();
  PtySimulator(const PtySimulator&) = delete;
  PtySimulator& operator=(const PtySimulator&) = delete;

  std::string SlavePath() const { return pty_.SlavePath(); }
  bool Paced() const { return paced_; }

  std::uint64_t BytesReceived() const { return bytesReceived_.load(); }
  std::uint64_t BytesSent() const { return bytesSent_.load(); }
  std::uint64_t BytesDropped() const { return bytesDropped_.load(); }
  // Written to the port but still unread when the program closed it.
  std::uint64_t BytesDiscarded() const { return bytesDiscarded_.load(); }

 private:
  void ReaderLoop();
  void WaitForPeer();
  void DiscardUndelivered();
  void Write(const std::uint8_t* bytes, std::size_t length);
  void WriteChunk(const std::uint8_t* bytes, std::size_t length);
  bool PeerPresent() const;

  SimDevice& device_;
  const bool paced_;
  PseudoTerminal pty_;
  int stopFd_ = -1;
  std::atomic<bool> stopping_{false};
  // Taken by each write and by the discard on hang-up: the discard opens the
  // slave itself for a moment, and a write meanwhile would take that for the
  // program and stay behind as stale bytes.
  std::mutex peerMutex_;
  bool peerSeen_ = false;  // reader thread only: the program sent bytes
  // Bytes went to the program since the last discard: some may still wait
  // unread, even if the program never sent anything.
  std::atomic<bool> wroteToPeer_{false};
  LinePacer inPacer_;
  LinePacer outPacer_;  // under the device's output lock
  std::atomic<std::uint64_t> bytesReceived_{0};
  std::atomic<std::uint64_t> bytesSent_{0};
  std::atomic<std::uint64_t> bytesDropped_{0};
  std::atomic<std::uint64_t> bytesDiscarded_{0};
  std::thread reader_;
};

}  // namespace lumo::sim
