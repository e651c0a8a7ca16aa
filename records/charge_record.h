#pragma once

#include <ctime>
#include <string>

namespace lumo {

// One stored call. A new record has zeros, the current time and no number.
struct ChargeRecord {
  unsigned duration = 0;  // seconds
  // 0..3 for extensions 1..4. A table written by another program may hold
  // another digit, which belongs to no extension.
  int extension = 0;
  unsigned units = 0;
  std::time_t startTime = std::time(nullptr);  // whole minutes, local time
  std::string number;                          // as reported, UTF-8

  bool operator==(const ChargeRecord&) const = default;
};

}  // namespace lumo
