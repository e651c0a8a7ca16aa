// Finding the telephone system on the COM ports.
#include "app/ui_services.h"
#include "device_link/device_link.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"

namespace lumo {

namespace {

constexpr unsigned kFirstSearchedPort = 1;
constexpr unsigned kLastSearchedPort = 8;
constexpr Clock::Duration kPortSettlePause{500};
constexpr int kSearchAgainQuestion = 10003;  // "¿Volver a buscar equipo telefónico?"

}  // namespace

bool DeviceLink::TryPort(unsigned port, IdentificationInfo* info) {
  serial_->SetPort(port);
  bool opened = false;
  try {
    serial_->Open();
    opened = true;
  } catch (const CPortException&) {
    // No device on this port.
  }
  GetClock().SleepFor(kPortSettlePause);
  if (!opened) return false;
  bool answered = Identify(info);
  try {
    serial_->Close();
  } catch (const CPortException&) {
  }
  return answered;
}

bool DeviceLink::SearchDevice(unsigned& port, IdentificationInfo* info) {
  const unsigned remembered = serial_->Port();
  for (;;) {
    if (TryPort(port, info)) {
      serial_->SetPort(remembered);
      return true;
    }
    for (unsigned candidate = kFirstSearchedPort; candidate <= kLastSearchedPort; ++candidate) {
      if (TryPort(candidate, info)) {
        serial_->SetPort(remembered);
        port = candidate;
        return true;
      }
    }
    if (ShowMessage(kSearchAgainQuestion, kToneQuestion, kButtonsYesNo) != kResultYes) {
      serial_->SetPort(remembered);
      return false;
    }
  }
}

}  // namespace lumo
