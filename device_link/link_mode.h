#pragma once

namespace lumo {

// The link mode: the state of the CAPI client behind the device link, with the
// numbers the trace lines print (kCapiNotLoaded without a CAPI). Frames go
// through the CAPI in kTransparentOpen only, in every other mode through the
// COM port.
enum class LinkMode : int {
  kCapiNotLoaded = 0,
  kCapiLoaded = 1,
  kCapiRegistered = 2,
  kCapiReady = 3,
  kAutoDisableForbidden = 4,
  kTransparentOpen = 5,
};

constexpr int ToInt(LinkMode mode) {
  return static_cast<int>(mode);
}

}  // namespace lumo
