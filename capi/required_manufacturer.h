#pragma once

namespace lumo {

// The manufacturer text the maker's ISDN controller reports through
// capi20_get_manufacturer; the CAPI path is used only with this controller.
// The one place of this text: the simulated controller reports it too.
inline constexpr const char kRequiredManufacturer[] = "ZEB Veltro ISDN-Controller";

// The maker's ManuID of the manufacturer messages: "ZEB!" as a little-endian dword.
inline constexpr unsigned kMakerManuId =
    'Z' | 'E' << 8 | 'B' << 16 | static_cast<unsigned>('!') << 24;

}  // namespace lumo
