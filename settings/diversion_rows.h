#pragma once

#include <array>
#include <string>

#include "settings/settings.h"

namespace lumo {

// The four rows of the second-B-channel diversion page without widgets: per
// extension the destination edit and the selected item of the type list. The
// page's controls mirror these rows.
//
// Type items: 0 off (DivertType 255), 1 immediate, 2 delayed, 3 on busy,
// 4 delayed or on busy; kNoType when no item is selected.
class DiversionRows {
 public:
  static constexpr int kNoType = -1;
  static constexpr std::uint32_t kOff = 255;

  struct Row {
    std::string destination;
    int type = 0;
    bool operator==(const Row&) const = default;
  };

  // The edit shows DivertNumber (empty when it begins with the device's
  // erased byte 0xFF); the list selects DivertType, item 0 for 255.
  void Show(const CSettings& settings);
  // DivertNumber from the edit; DivertType 255 for an empty destination, for
  // item 0 and for no item, else the item.
  void WriteInto(CSettings& settings) const;

  std::array<Row, 4> rows;

  bool operator==(const DiversionRows&) const = default;
};

}  // namespace lumo
