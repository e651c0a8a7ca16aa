#pragma once

#include "device_link/transparent_channel.h"

namespace lumo {

// The CAPI link as the firmware update drives it: besides the transparent
// channel of the device link (initialise, open, release with Shutdown) it
// hands the controller over to the serial port and takes it back. Implemented
// by the CAPI transparent link; the program reaches it through MainObjects.
class CapiLinkControl : public TransparentChannel {
 public:
  // Ends the transparent mode and permits auto disable again (link mode 5 or 4
  // to 3); false below mode 3 or when the controller refused.
  virtual bool EndTransparent() = 0;
  // Disables the CAPI so that the telephone system answers on its serial port.
  virtual bool DisableCapi() = 0;
  // Gives the telephone system back to the CAPI.
  virtual bool EnableCapi() = 0;
  // Waits up to 10 s until the CAPI library loads again with a controller
  // (after the telephone system restarted).
  virtual bool WaitForCapiReload() = 0;
};

}  // namespace lumo
