#pragma once

#include "device_link/device_messages.h"
#include "settings/settings.h"

namespace lumo {

// What the exchange diversion page does for the transfers of its group
// (ConfigTransfer). Its rows follow ExchangeDiversionRows.
class ExchangeDiversionView {
 public:
  virtual ~ExchangeDiversionView() = default;

  // User interface thread: write the rows into a temporary settings object
  // (ExchangeDiversionRows::WriteInto) and give the number of entries.
  virtual int WriteEntries(CSettings& settings) = 0;
  // User interface thread: empty every row (after a successful interrogation).
  virtual void ClearRows() = 0;

  // Indication thread, once for each diversion the telephone system reports
  // after an interrogation. The page is a widget: this must only hand the
  // report over to the user interface thread (a queued call), which then
  // merges it into the rows (ExchangeDiversionRows::Merge) and refreshes the
  // controls. No control may be touched here. A report handed over after
  // ClearRows is merged after the rows were cleared, since the clear runs on
  // the user interface thread before it returns to its event loop.
  virtual void PostDiversionReport(const ExchangeDiversionEntry& report) = 0;
};

}  // namespace lumo
