/*
 * Opens and configures the terminal device behind a COM port number and hands its descriptor to
 * the base class's reader thread. Open works on a local device and moves it into the member only
 * after the settings are written, so a failed open or configure never touches the member. The step
 * that failed selects both the exception code and the explanation. The member is replaced and
 * closed under the write lock, which sending a frame and restarting output also take.
 */
#include "device_link/serial_port.h"

#include <cerrno>
#include <initializer_list>
#include <system_error>

#include "platform/serial/com_port_map.h"
#include "platform/trace.h"
#include "resources/string_table.h"

namespace lumo {
namespace {

// The text of id with each "%s" replaced by the next argument.
std::string Text(StringId id, std::initializer_list<std::string> args) {
  std::string text = LoadString(id);
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%s" beyond the last argument stays in the text. Arguments go straight to out and are not
    // scanned, so a "%s" inside a device path is not replaced.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

int CodeOf(SerialDevice::Step step) {
  switch (step) {
    case SerialDevice::Step::kOpen:
      return CPortException::kOpenFailed;
    case SerialDevice::Step::kReadSettings:
      return CPortException::kReadConfigFailed;
    case SerialDevice::Step::kWriteSettings:
      break;
  }
  return CPortException::kWriteConfigFailed;
}

}  // namespace

SerialPort::SerialPort(TransportClient* client, unsigned portNumber, unsigned baudRate,
                       unsigned handshake)
    : Transport(client, portNumber, baudRate, handshake) {}

SerialPort::~SerialPort() {
  CloseQuietly();
}

std::string SerialPort::UnassignedDetail(unsigned portNumber) {
  return Text(StringId::kPortUnassigned, {std::to_string(portNumber)});
}

// Causes with a text of their own name only the device; the remaining errors add the system's
// message for the error number.
std::string SerialPort::FailureDetail(SerialDevice::Step step, const std::string& device,
                                      int error) {
  switch (step) {
    case SerialDevice::Step::kOpen:
      if (error == EACCES || error == EPERM) return Text(StringId::kPortNoPermission, {device});
      if (error == ENOENT || error == ENXIO || error == ENODEV)
        return Text(StringId::kPortNoDevice, {device});
      if (error == EBUSY) return Text(StringId::kPortBusy, {device});
      return Text(StringId::kPortOpenFailed, {device, ErrorText(error)});
    case SerialDevice::Step::kReadSettings:
      if (error == ENOTTY) return Text(StringId::kPortNotSerial, {device});
      return Text(StringId::kPortReadSettingsFailed, {device, ErrorText(error)});
    case SerialDevice::Step::kWriteSettings:
      break;
  }
  return Text(StringId::kPortWriteSettingsFailed, {device, ErrorText(error)});
}

void SerialPort::RestartOutput() {
  if (Handshake() != SerialDevice::kXonXoff) return;
  // Under the write lock: the descriptor is not released meanwhile.
  std::lock_guard lock(WriteLock());
  // Checked under the lock, because Close takes the same lock to release the device and may have
  // run just before.
  if (!IsOpen() || !device_.IsOpen()) return;
  if (int error = device_.RestartOutput(); error != 0) {
    Trace("Serial port %s: output not restarted: %s\n", device_.Path().c_str(),
          ErrorText(error).c_str());
  }
}

void SerialPort::Open() {
  // Comes before the handshake check, so an unknown handshake mode also leaves a previously open
  // port closed.
  if (IsOpen()) Close();
  if (!SerialDevice::IsKnownHandshake(Handshake())) return;

  std::optional<std::string> path = ComPortMap::FromEnvironment().DevicePath(Port());
  if (!path) {
    throw CPortException(CPortException::kOpenFailed, ENODEV, UnassignedDetail(Port()));
  }
  SerialDevice device;
  std::optional<SerialDevice::Failure> failure = device.Open(*path);
  if (!failure) failure = device.Configure(BaudRate(), Handshake());
  if (failure) {
    // The device (if it opened) is released as `device` goes out of scope.
    throw CPortException(CodeOf(failure->step), failure->error,
                         FailureDetail(failure->step, *path, failure->error));
  }
  {
    std::lock_guard lock(WriteLock());
    device_ = std::move(device);
  }
  // Open before the reader starts: a device message already waiting in the
  // line is acknowledged from the reader at once, through this port.
  SetOpen(true);
  try {
    // The reader polls its own duplicate of this descriptor, so closing device_ later does not
    // take it away from a reader that had to be given up.
    StartReader(device_.Fd());
  } catch (const CPortException&) {
    // Without a reader the port must not count as open: Write tests this flag under the lock and
    // then refuses with code 2.
    SetOpen(false);
    std::lock_guard lock(WriteLock());
    device_.Close();
    throw;
  }
}

}  // namespace lumo
