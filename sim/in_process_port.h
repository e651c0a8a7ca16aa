#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "device_link/transport.h"
#include "sim/sim_device.h"

namespace lumo::sim {

// The simulated telephone system reached without a line: a transport of the
// device link whose far end is a SimDevice in this process. It answers as COM
// port deviceCom; another port number does not open, like a COM number that no
// device is assigned to. The bytes the program writes reach the device on a
// thread of the port, in the order written; the device's output reaches the
// transport's reader like bytes from a port. Nothing is paced, echoed or held
// in a terminal's buffers, so tests that are not about the serial line run
// free of pseudo-terminal timing. What the device sends while the port is
// closed is lost, as on a line nobody listens to.
//
// One port per device at a time: Open hands the device's output to this port,
// Close takes it back. Destroy the port before the device.
class InProcessPort : public Transport {
 public:
  InProcessPort(TransportClient* client, SimDevice& device, unsigned deviceCom,
                unsigned portNumber = 1, unsigned baudRate = 2400, unsigned handshake = 0);
  ~InProcessPort() override;

  // CPortException 1 (ENODEV, with the text of an unassigned COM port) for
  // another port number than deviceCom, or when the socket pair or the
  // device's thread cannot be made; 768 when the reader cannot start.
  void Open() override;
  void Close() override;

  // The far end's output: bytes for the program's reader. Waits at most
  // 2000 ms (program clock) for the reader to take them; false when the port is
  // closed or the bytes could not all be handed over (the rest is lost).
  bool Deliver(const std::uint8_t* bytes, std::size_t length);

 protected:
  int WriteDescriptor() const override { return pcFd_; }
  void ReleaseHandles() override;

 private:
  void DeviceLoop(int farFd, int stopFd);
  void StopDeviceThread();

  SimDevice& device_;
  const unsigned deviceCom_;
  // The program's end (the reader polls a duplicate) and the device's end of
  // a socket pair; both non-blocking.
  std::atomic<int> pcFd_{-1};
  std::mutex farLock_;  // held while bytes are delivered and while farFd_ closes
  int farFd_ = -1;
  int stopFd_ = -1;
  std::thread deviceThread_;
};

}  // namespace lumo::sim
