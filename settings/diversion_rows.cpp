/*
 * Translates the stored second-B-channel diversions into page rows and back, mapping the stored
 * 255 to list item 0 and unknown types to no selection.
 */
#include "settings/diversion_rows.h"

namespace lumo {

namespace {

constexpr int kTypes = 5;

}  // namespace

void DiversionRows::Show(const CSettings& settings) {
  for (std::size_t e = 0; e < rows.size(); ++e) {
    const std::string& number = settings.DivertNumber[e];
    const bool erased = number.rfind("\xC3\xBF", 0) == 0;  // 0xFF in the device's code page
    rows[e].destination = erased ? std::string() : number;
    const std::uint32_t type = settings.DivertType[e];
    // For example 255 gives 0, 3 stays 3 and 7 gives kNoType.
    rows[e].type = type == kOff ? 0 : type < kTypes ? static_cast<int>(type) : kNoType;
  }
}

void DiversionRows::WriteInto(CSettings& settings) const {
  for (std::size_t e = 0; e < rows.size(); ++e) {
    settings.DivertNumber[e] = rows[e].destination;
    // Catches kNoType too, which the cast below would turn into 4294967295.
    const bool off = rows[e].destination.empty() || rows[e].type <= 0;
    settings.DivertType[e] = off ? kOff : static_cast<std::uint32_t>(rows[e].type);
  }
}

}  // namespace lumo
