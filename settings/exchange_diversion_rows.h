#pragma once

#include <array>
#include <string>
#include <vector>

#include "device_link/device_messages.h"
#include "settings/settings.h"

namespace lumo {

// The ten rows of the exchange diversion page without widgets: per row the
// text of the MSN field, the destination edit and the selected item of the
// type list. The page's controls mirror these rows.
//
// Type items: 0 off, 1 immediate, 2 on busy, 3 delayed, 4 delayed or on busy;
// kNoType when no item is selected. The MSN field reads AllMsnsText() for the
// diversion of all MSNs.
class ExchangeDiversionRows {
 public:
  static constexpr int kRows = 10;
  static constexpr int kNoType = -1;

  struct Row {
    std::string msn;
    std::string destination;
    int type = 0;
    bool operator==(const Row&) const = default;
  };

  // "Todos los MSNs".
  static std::string AllMsnsText();
  // The MSN choices of every row: the outgoing MSN (without its "#" mark) of
  // extensions 1 to 4, then slots 1 and 2 of each extension, each non-empty
  // MSN once.
  static std::vector<std::string> MsnChoices(const CSettings& settings);

  // The type of a row after a report of kind (0 unconditional, 1 on busy, 2
  // on no reply) for its MSN; active: the report has a destination. A current
  // type outside 0..4 (no item selected) counts as off.
  static int MergedType(int current, int kind, bool active);
  // The rows after one report: the first row whose MSN field reads the
  // report's MSN (AllMsnsText() for an empty one) changes its type only;
  // without such a row the first row with an empty MSN field takes the report
  // (a report without destination only selects item 0 there). No free row, or
  // a kind outside 0..2: the rows stay as they are.
  static ExchangeDiversionRows Merge(const ExchangeDiversionRows& rows,
                                     const ExchangeDiversionEntry& report);

  // Every MSN field and edit empty, every type on item 0.
  void Clear();
  // Shows the exchange group of a configuration: the list form row by row
  // while entries have a destination and a type other than 0, or the
  // all-MSNs form in row 0.
  void Show(const CSettings& settings);
  // Writes the rows into the exchange group and returns the number of
  // entries: the first row reading AllMsnsText() gives the single entry of
  // all MSNs; otherwise the rows with an MSN, packed from entry 0.
  int WriteInto(CSettings& settings) const;

  std::array<Row, kRows> rows;

  bool operator==(const ExchangeDiversionRows&) const = default;
};

}  // namespace lumo
