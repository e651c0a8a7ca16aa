#pragma once

#include <string>

namespace lumo::xbase {

// One index tag: its name, the field whose bytes are the key, the filter
// expression (kept as text; this library does not evaluate filters, so a
// filtered tag holds every record) and whether keys must be unique.
// Keys are always in ascending order.
struct TagDefinition {
  std::string name;      // at most 10 characters
  std::string keyField;  // a field name of the table
  std::string filter;    // empty: no filter
  bool unique = false;
};

}  // namespace lumo::xbase
