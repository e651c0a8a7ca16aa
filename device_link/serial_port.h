#pragma once

#include <string>

#include "device_link/transport.h"
#include "platform/serial/serial_device.h"

namespace lumo {

// The COM port transport. Port number n opens the device that COMn maps to
// (ComPortMap: the com-ports link folder first, then the detected devices).
class SerialPort : public Transport {
 public:
  explicit SerialPort(TransportClient* client, unsigned portNumber = 1, unsigned baudRate = 2400,
                      unsigned handshake = 0);
  ~SerialPort() override;

  // In order: map the number to a device (code 1 when unassigned), open it
  // exclusively (1), read its line settings (258), set baud rate, 8N1 and the
  // flow control of the handshake mode, write them and raise DTR and RTS (259),
  // start the reader (768). The poll-based reader replaces the serial
  // time-outs, so code 257 is never raised. A failed step releases the device.
  // A handshake mode other than 0, 1 and 2 ends Open before anything is opened,
  // without an exception; the port then stays closed (the program never passes
  // one).
  void Open() override;

  // With XON/XOFF (handshake mode 1) the terminal's output is started again
  // if an XOFF stopped it; a closed port is left alone.
  void RestartOutput() override;

  // The device path of the open port (empty when closed).
  const std::string& DevicePath() const { return device_.Path(); }

  // The explanation of a failed step on device, for CPortException::Detail.
  static std::string FailureDetail(SerialDevice::Step step, const std::string& device, int error);
  static std::string UnassignedDetail(unsigned portNumber);

 protected:
  int WriteDescriptor() const override { return device_.Fd(); }
  void ReleaseHandles() override { device_.Close(); }

 private:
  SerialDevice device_;
};

}  // namespace lumo
