#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "device_link/capi_link_control.h"

namespace lumo {

class DeviceLink;
class DeviceCapiClient;

// The device link's road through the CAPI: frames go to the device in
// manufacturer data requests, and the device's frames, arriving in data
// indications on the CAPI receive thread, are written into the link's pipe
// port, whose reader decodes them like bytes from the serial line.
// The client's state is the link mode.
class CapiTransparentLink final : public CapiLinkControl {
 public:
  static constexpr int kOpenRetryPeriodMs = 15000;
  static constexpr int kReloadWaitSeconds = 10;
  static constexpr int kReconnectPeriodMs = 30000;

  explicit CapiTransparentLink(DeviceLink& link);
  ~CapiTransparentLink() override;
  CapiTransparentLink(const CapiTransparentLink&) = delete;
  CapiTransparentLink& operator=(const CapiTransparentLink&) = delete;

  // TransparentChannel.
  lumo::LinkMode LinkMode() const override;
  // Init of the client; a CCapiException counts as failure.
  bool Initialise() override;
  // Forbids auto disable and opens the transparent mode; a refused open is
  // retried with a fresh registration until 15 s have passed.
  bool OpenTransparent() override;
  int SendFrame(const std::uint8_t* frame, std::size_t length) override;
  // EndTransparent when the mode is above kCapiReady.
  void CloseTransparent() override;
  // Shuts the client down completely: from modes 4 and 5 it ends the
  // transparent mode first (and releases even when that fails).
  void Shutdown() override;
  bool ReconnectTransparent() override;

  // CapiLinkControl: closes the transparent mode and permits auto disable
  // again; around the firmware update, hands the controller over and takes
  // it back; waits up to 10 s until the library loads with a controller,
  // looking again every 200 ms rather than in a busy loop.
  bool EndTransparent() override;
  bool DisableCapi() override;
  bool EnableCapi() override;
  bool WaitForCapiReload() override;
  // Shuts the client down from any state (kCapiNotLoaded on success).
  bool ShutdownForced();

  // The application id while one is registered, else 0.
  std::uint32_t CapiApplication() const { return capiApplication_.load(); }
  DeviceCapiClient& Client();

 private:
  class LinkClient;

  bool InitClient();
  // Step 6 of the reconnection: open and identify until the period ends.
  bool OpenAndIdentify();
  void ClosePipe();
  bool OpenPipe();

  DeviceLink& link_;
  std::unique_ptr<LinkClient> client_;
  std::atomic<std::uint32_t> capiApplication_{0};
};

}  // namespace lumo
