#pragma once

namespace lumo {

// The states of a CAPI client, with the numbers the trace lines print. The
// generic client goes up to kReady; the device's client adds the two above.
enum class CapiState : unsigned {
  kNotLoaded = 0,
  kLoaded = 1,
  kRegistered = 2,
  kReady = 3,  // the receive thread runs
  kAutoDisableForbidden = 4,
  kTransparentOpen = 5,
};

constexpr unsigned ToUnsigned(CapiState state) {
  return static_cast<unsigned>(state);
}

}  // namespace lumo
