// Finding the telephone system on the COM ports.
#include <cerrno>

#include "device_link/device_link.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"

namespace lumo {

namespace {

constexpr unsigned kFirstSearchedPort = 1;
constexpr unsigned kLastSearchedPort = 8;
constexpr Clock::Duration kPortSettlePause{500};

// Missing devices and unassigned numbers: the normal case for most ports.
bool IsMissingDevice(int error) {
  return error == ENODEV || error == ENOENT || error == ENXIO;
}

}  // namespace

// The first port whose device exists but could not be used (no permission,
// busy, no serial port) tells the user most; else the configured port's own
// failure (for instance that its number is not assigned).
void DeviceLink::NoteSearchFailure(const CPortException& failure, bool configured) {
  if (searchFailureFound_) return;
  if (!IsMissingDevice(failure.LastError())) {
    searchFailure_ = failure;
    searchFailureFound_ = true;
  } else if (configured && !searchFailure_) {
    searchFailure_ = failure;
  }
}

bool DeviceLink::TryPort(unsigned port, IdentificationInfo* info, bool configured) {
  serial_->SetPort(port);
  bool opened = false;
  try {
    serial_->Open();
    opened = true;
  } catch (const CPortException& failure) {
    // No usable device on this port; no message, but remembered for Open.
    NoteSearchFailure(failure, configured);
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
    searchFailure_.reset();
    searchFailureFound_ = false;
    if (TryPort(port, info, true)) {
      serial_->SetPort(remembered);
      return true;
    }
    for (unsigned candidate = kFirstSearchedPort; candidate <= kLastSearchedPort; ++candidate) {
      if (TryPort(candidate, info, false)) {
        serial_->SetPort(remembered);
        port = candidate;
        return true;
      }
    }
    if (ui_.ShowMessage(MessageId::kSearchAgain, Tone::kQuestion, ButtonSet::kYesNo) !=
        MessageResult::kYes) {
      serial_->SetPort(remembered);
      return false;
    }
  }
}

}  // namespace lumo
