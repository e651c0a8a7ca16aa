#pragma once

#include <cstddef>
#include <cstdint>

#include "device_link/link_mode.h"

namespace lumo {

// The link's access to the telephone system through the CAPI: frames travel in
// manufacturer messages instead of over the COM port. Implemented by the CAPI
// client; the device link only drives it.
class TransparentChannel {
 public:
  virtual ~TransparentChannel() = default;
  virtual lumo::LinkMode LinkMode() const = 0;
  // Loads, registers and checks the controller for the link.
  virtual bool Initialise() = 0;
  // Opens the transparent mode; received frame bytes go into the link's pipe port.
  virtual bool OpenTransparent() = 0;
  // Nonzero: the frame could not be sent (the link raises CPortException 514).
  virtual int SendFrame(const std::uint8_t* frame, std::size_t length) = 0;
  // Ends the transparent mode and permits auto disable again (a mode above
  // kCapiReady).
  virtual void CloseTransparent() = 0;
  // Shuts the CAPI client down completely (kCapiNotLoaded).
  virtual void Shutdown() = 0;
  // Rebuilds the transparent link after a device reset (uses IdentifyOnce).
  virtual bool ReconnectTransparent() = 0;
};

}  // namespace lumo
