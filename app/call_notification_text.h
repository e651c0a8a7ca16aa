#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace lumo {

// The line that tells of an incoming call or a call waiting, with the caller
// named where possible: an internal caller ("#" and the extension digit
// 1..4) by the internal subscriber's names, an external number by the
// designation of its address. Names are looked for only when the preference
// "show the caller's name" (Flags bit 0x04) is on.
class CallNotificationText {
 public:
  enum class Kind { kIncoming, kWaiting };

  struct Names {
    std::array<std::string, 4> givenNames;  // IntGvName0..3
    std::array<std::string, 4> surnames;    // IntSurname0..3
  };
  // The designation of the address whose telephone or fax number is the
  // number (given reduced to its digits), or none.
  using AddressLookup = std::function<std::optional<std::string>(const std::string& digits)>;

  // The line for a caller's text as the telephone system gave it: empty when
  // the number was not transmitted. A "#" with anything but 1..4 after it
  // is taken as the number it is.
  static std::string Line(Kind kind, const std::string& caller, bool showNames, const Names& names,
                          const AddressLookup& lookup);
};

}  // namespace lumo
