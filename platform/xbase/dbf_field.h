#pragma once

#include <cstdint>
#include <string>

namespace lumo::xbase {

// One field of a dBASE table: its descriptor and where it lies in a record.
struct DbfField {
  std::string name;        // at most 10 characters
  char type = 'C';         // 'C' character, 'N' numeric, others are kept as bytes
  std::uint8_t width = 0;  // bytes in the record
  std::uint8_t decimals = 0;
  std::uint32_t offset = 0;  // from the record's start; byte 0 is the deletion flag
};

}  // namespace lumo::xbase
