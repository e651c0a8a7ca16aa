#include "capi/capi_transparent_link.h"

#include <chrono>

#include "capi/capi_exception.h"
#include "capi/device_capi_client.h"
#include "device_link/device_link.h"
#include "device_link/pipe_port.h"
#include "device_link/port_exception.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace lumo {

namespace {
constexpr Clock::Duration kBeforeReRegistering{1000};
constexpr Clock::Duration kAfterEnable{1000};
constexpr Clock::Duration kAfterResetFirst{2000};
constexpr Clock::Duration kAfterResetSecond{5000};
constexpr Clock::Duration kBeforeReopening{1000};
// Between two looks for the reloaded library: each loads and unloads it.
constexpr Clock::Duration kBetweenReloadProbes{200};

long long ElapsedMs(Clock::TimePoint start) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - start).count();
}
}  // namespace

// The client whose data indications go into the link's pipe. It keeps the
// client's own AcceptResult: the link's AcceptReply picks frame replies by
// their command code, while a confirmation is recognised by its message
// number (CapiClient::PutMessage), so forwarding would refuse every one.
class CapiTransparentLink::LinkClient final : public DeviceCapiClient {
 public:
  explicit LinkClient(DeviceLink& link) : link_(link) {}
  ~LinkClient() override { ShutdownForced(); }

 protected:
  int OnTransparentData(const std::uint8_t* data, std::size_t length) override {
    try {
      link_.Pipe().Feed(data, length);
    } catch (const CPortException& exception) {
      // The bytes are lost; the waiting request runs into its time-out and resends.
      Trace("CAPI data not written to the pipe (code %d).\n", exception.Code());
    }
    return -1;
  }

 private:
  DeviceLink& link_;
};

CapiTransparentLink::CapiTransparentLink(DeviceLink& link)
    : link_(link), client_(std::make_unique<LinkClient>(link)) {}

CapiTransparentLink::~CapiTransparentLink() = default;

DeviceCapiClient& CapiTransparentLink::Client() {
  return *client_;
}

// The link modes are the client's states, number for number.
LinkMode CapiTransparentLink::LinkMode() const {
  return static_cast<lumo::LinkMode>(ToUnsigned(client_->State()));
}

bool CapiTransparentLink::InitClient() {
  std::uint32_t application = 0;
  try {
    if (!client_->Init(&application)) return false;
  } catch (const CCapiException& exception) {
    Trace("CAPI initialisation failed (code %d).\n", exception.Code());
    return false;
  }
  capiApplication_.store(application);
  return true;
}

bool CapiTransparentLink::Initialise() {
  return InitClient();
}

bool CapiTransparentLink::OpenTransparent() {
  if (client_->State() < CapiState::kReady || client_->DisableCount() != 0) return false;
  if (client_->State() == CapiState::kReady) {
    if (!client_->ForbidAutoDisable()) return false;
    Trace("Forbid auto disable succeeded (CIP mask = 0x400)\n");
  }
  if (client_->State() == CapiState::kTransparentOpen) return false;
  const Clock::TimePoint start = GetClock().Now();
  while (!client_->TransparentOpen()) {
    client_->TransparentClose();
    client_->PermitAutoDisable();
    client_->Shutdown();
    capiApplication_.store(0);
    GetClock().SleepFor(kBeforeReRegistering);
    InitClient();
    client_->ForbidAutoDisable();
    if (ElapsedMs(start) >= kOpenRetryPeriodMs) return false;
  }
  Trace("Transparent mode opened.\n");
  return true;
}

int CapiTransparentLink::SendFrame(const std::uint8_t* frame, std::size_t length) {
  return client_->TransparentSend(frame, length);
}

bool CapiTransparentLink::EndTransparent() {
  if (client_->State() < CapiState::kReady) return false;
  if (client_->State() == CapiState::kTransparentOpen && !client_->TransparentClose()) return false;
  if (client_->State() == CapiState::kAutoDisableForbidden && !client_->PermitAutoDisable())
    return false;
  return true;
}

void CapiTransparentLink::CloseTransparent() {
  if (client_->State() > CapiState::kReady) EndTransparent();
}

void CapiTransparentLink::Shutdown() {
  // The link gives the CAPI up completely. The client's own Shutdown leaves
  // the states above kReady alone, which would keep the application registered and the
  // controller's auto disable forbidden -- and with the transparent mode open would send the frames
  // of the COM port search to the controller. So end the transparent mode
  // first, and when the controller does not confirm that, release anyway.
  if (client_->State() > CapiState::kReady) EndTransparent();
  if (client_->State() > CapiState::kReady) {
    client_->ShutdownForced();
  } else {
    client_->Shutdown();
  }
  if (client_->State() < CapiState::kRegistered) capiApplication_.store(0);
}

bool CapiTransparentLink::ShutdownForced() {
  const bool done = client_->ShutdownForced();
  if (client_->State() < CapiState::kRegistered) capiApplication_.store(0);
  return done;
}

bool CapiTransparentLink::DisableCapi() {
  if (client_->State() < CapiState::kAutoDisableForbidden) return true;
  if (client_->DisableCount() > 0) return false;
  if (!EndTransparent()) return false;
  return client_->CapiDisable();
}

bool CapiTransparentLink::EnableCapi() {
  if (client_->State() < CapiState::kReady) return false;
  if (client_->DisableCount() > 0 && !client_->CapiEnable()) return false;
  GetClock().SleepFor(kAfterEnable);
  if (client_->DisableCount() > 0) return true;
  return OpenTransparent();
}

bool CapiTransparentLink::WaitForCapiReload() {
  const Clock::TimePoint start = GetClock().Now();
  while (ElapsedMs(start) / 1000 < kReloadWaitSeconds) {
    bool found = false;
    if (!client_->ProbeController(&found)) return false;
    if (found) return true;
    GetClock().SleepFor(kBetweenReloadProbes);
  }
  return false;
}

void CapiTransparentLink::ClosePipe() {
  try {
    if (link_.Pipe().IsOpen()) link_.Pipe().Close();
  } catch (const CPortException& exception) {
    Trace("Pipe not closed (code %d).\n", exception.Code());
  }
}

bool CapiTransparentLink::OpenPipe() {
  try {
    if (!link_.Pipe().IsOpen()) link_.Pipe().Open();
    return true;
  } catch (const CPortException& exception) {
    Trace("Pipe not opened (code %d).\n", exception.Code());
    return false;
  }
}

bool CapiTransparentLink::ReconnectTransparent() {
  if (client_->DisableCount() > 0) client_->CapiEnable();
  if (client_->State() == CapiState::kTransparentOpen) client_->TransparentClose();
  client_->PermitAutoDisableForced();
  ShutdownForced();
  capiApplication_.store(0);
  ClosePipe();

  GetClock().SleepFor(kAfterResetFirst);
  GetClock().SleepFor(kAfterResetSecond);
  if (!WaitForCapiReload()) return false;
  if (!InitClient()) return false;
  if (!OpenPipe()) return false;
  return OpenAndIdentify();
}

bool CapiTransparentLink::OpenAndIdentify() {
  const Clock::TimePoint start = GetClock().Now();
  while (ElapsedMs(start) < kReconnectPeriodMs) {
    if (!OpenTransparent()) {
      GetClock().SleepFor(kBeforeReopening);
      continue;
    }
    bool reopen = false;
    while (!reopen) {
      try {
        if (link_.IdentifyOnce()) return true;
      } catch (const CPortException& exception) {
        if (exception.Code() == CPortException::kCapiSendFailed) {
          if (!EndTransparent()) return false;
          reopen = true;
        }
      }
      if (ElapsedMs(start) >= kReconnectPeriodMs) return false;
    }
  }
  return false;
}

}  // namespace lumo
