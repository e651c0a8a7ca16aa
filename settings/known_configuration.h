#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "device_link/device_messages.h"
#include "platform/clock.h"
#include "settings/config_groups.h"
#include "settings/exchange_diversion_rows.h"
#include "settings/settings.h"

namespace lumo {

// The telephone system's configuration as the program last saw it, group by
// group: what a load read from it, or what a transmit then sent to it. It is
// what a snapshot keeps before the next overwrite. The exchange group is built
// from the reports after an interrogation, which arrive on the indication
// thread; everything else is set on the user interface thread.
class KnownConfiguration {
 public:
  // The group's values in config (its other fields are ignored).
  void Set(ConfigGroup group, const CSettings& config);
  // The telephone system changed the group by itself (factory settings).
  void Forget(ConfigGroup group);

  // An interrogation begins: reports from now on build the exchange group
  // anew. Until Interrogated() confirms it, the previous group stays known.
  void BeginInterrogation();
  // The interrogation was answered (true) or failed (false: the group as it
  // was before BeginInterrogation is back).
  void Interrogated(bool answered);
  // One report of the interrogation (indication thread).
  void MergeReport(const ExchangeDiversionEntry& report);
  // Waits until no report came for quiet (program clock) after the last one,
  // at most maxWait in all. The reports carry no end mark; their number and
  // pace are the exchange's.
  void WaitForReports(Clock::Duration quiet, Clock::Duration maxWait);
  std::uint64_t ReportsMerged() const;

  bool Has(ConfigGroup group) const;
  bool HasAny() const;
  // The known groups in a settings object with the constructor's defaults
  // elsewhere; entries: the number of exchange entries.
  CSettings Values(int* exchangeEntries = nullptr) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable reported_;
  CSettings values_;  // the extension and second-B-channel groups
  bool extensions_ = false;
  bool secondBChannel_ = false;
  bool exchange_ = false;
  ExchangeDiversionRows exchangeRows_;
  // While an interrogation is open: the group before it.
  std::optional<ExchangeDiversionRows> beforeInterrogation_;
  bool exchangeBefore_ = false;
  std::uint64_t reports_ = 0;
};

}  // namespace lumo
