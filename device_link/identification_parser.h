#pragma once

#include <string>

namespace lumo {

// The pairs the program takes from the device's identification text
// ("$Key: value$Key: value..."), in the device's 8-bit characters.
struct IdentificationFields {
  std::string version;
  std::string date;
  std::string time;
  std::string type = "KoboldQ";  // when the text has no Type pair
  std::string subtype;
  std::string update;
};

// Reads the identification text into fields. Returns true when the text was
// read up to its final pair (whose value is never used), false when the text is
// empty or a pair has no ':'; the values found so far stay in fields either way.
bool ParseIdentification(const std::string& text, IdentificationFields& fields);

}  // namespace lumo
