#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo {

// One property of a vCard, decoded: the transfer encoding undone, the text in
// UTF-8 and unescaped.
struct VcardProperty {
  std::string name;                // upper case, without its group ("TEL", "X-FOO")
  std::vector<std::string> types;  // upper case: TYPE values and bare 2.1 words ("WORK", "FAX")
  // 1 (most preferred) to 100 from PREF=n, 1 for the type PREF; 0 when not preferred.
  int preference = 0;
  std::string valueType;  // VALUE=, lower case ("uri", "text"); empty when not given
  // The other parameters: names upper case, values as written (unquoted).
  std::vector<std::pair<std::string, std::string>> parameters;
  // N, ADR and ORG are split at their unescaped semicolons; every other
  // property has one component. PHOTO, LOGO, SOUND and KEY in base64 keep
  // their decoded bytes; every other value is UTF-8.
  std::vector<std::string> components;

  bool HasType(std::string_view type) const {
    for (const std::string& t : types) {
      if (t == type) return true;
    }
    return false;
  }
  const std::string& Component(std::size_t index) const {
    static const std::string kEmpty;
    return index < components.size() ? components[index] : kEmpty;
  }
  const std::string* Parameter(std::string_view parameterName) const {
    for (const auto& [n, v] : parameters) {
      if (n == parameterName) return &v;
    }
    return nullptr;
  }
};

// One vCard: its version ("2.1", "3.0" or "4.0") and its properties in file
// order, without BEGIN, END and VERSION.
struct VcardCard {
  std::string version;
  std::vector<VcardProperty> properties;
};

}  // namespace lumo
