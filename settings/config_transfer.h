#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device_link/exchange_diversion_sink.h"
#include "settings/configuration_view.h"
#include "settings/exchange_diversion_view.h"
#include "settings/known_configuration.h"
#include "settings/snapshot_store.h"
#include "ui_port/ui_services.h"

namespace lumo {

class DeviceLink;

// The transfers of the telephone system's configuration, group by group:
// load, transmit (and store permanently) and factory settings of the
// extension configuration, the second-B-channel diversions and the exchange
// diversions. Each step shows its progress text and percentage and runs even
// when an earlier one failed; the commands show their own errors; each
// operation returns true on full success.
//
// Transfers work on temporary settings objects with the constructor's
// defaults: a load reads into one (a read that fails leaves its part at the
// defaults) and shows it in the page; a transmit has the page write into one
// and sends it. The live settings are never touched.
//
// Before a transmit or factory settings overwrite the telephone system, the
// configuration last seen (KnownConfiguration) is kept as a snapshot when a
// store is given and anything is known (the same content twice in a row is
// kept once).
//
// The progress, the factory settings question and the status report note of
// a snapshot that could not be kept go to the services given.
//
// User interface thread only, except the exchange diversion reports, which
// arrive on the indication thread and go to the page's PostDiversionReport.
class ConfigTransfer : private ExchangeDiversionSink {
 public:
  struct Options {
    SnapshotStore* snapshots = nullptr;   // nullptr: no snapshots
    const CSettings* identity = nullptr;  // Controller, Version, VersionDate for the snapshots
  };

  ConfigTransfer(DeviceLink& link, KnownConfiguration& known, Options options,
                 const UiServices& ui);
  // Stops the reports to any page (the link no longer calls this object).
  ~ConfigTransfer() override;
  ConfigTransfer(const ConfigTransfer&) = delete;
  ConfigTransfer& operator=(const ConfigTransfer&) = delete;

  // The MSN page.
  bool LoadExtensions(ConfigurationView& page);
  bool TransmitExtensions(ConfigurationView& page);
  bool FactoryExtensions(ConfigurationView& page);

  // The second-B-channel diversion page.
  bool LoadDiversions(ConfigurationView& page);
  bool TransmitDiversions(ConfigurationView& page);
  bool FactoryDiversions(ConfigurationView& page);

  // The exchange diversion page. A successful load clears the page's rows;
  // the reports follow on the indication thread, after the load returned.
  bool LoadExchangeDiversions(ExchangeDiversionView& page);
  bool TransmitExchangeDiversions(ExchangeDiversionView& page);
  bool FactoryExchangeDiversions(ExchangeDiversionView& page);
  // A page given to LoadExchangeDiversions (or the other two exchange
  // operations) calls this before it goes: no report reaches it once this
  // returned. Reports may come long after the load.
  void Release(ExchangeDiversionView& page);

  // The factory settings button: asks kLoadFactorySettings; on Yes the factory settings of
  // the three groups in order, whatever each returns (one snapshot before).
  // No sends nothing and returns false.
  bool FactorySettings(ConfigurationView& msnPage, ConfigurationView& diversionPage,
                       ExchangeDiversionView& exchangePage);

  // Keeps the known configuration as a snapshot now; the path of the new
  // file, nullopt when nothing was kept (nothing known, the same as the last
  // one, no store, or a write failure, which is also noted in the status
  // report).
  std::optional<std::string> KeepSnapshot(std::string_view reason);

  // While held, transfers keep no snapshots (a sequence that kept one itself).
  void HoldSnapshots(bool hold) { holdSnapshots_ = hold; }

  KnownConfiguration& Known() { return known_; }

  // One step of a sequence: its progress text and percentage, and the command.
  using Operation = bool (*)(DeviceLink&, CSettings&);
  struct Step {
    ProgressTextId progress;
    int percent;
    Operation run;
  };

 private:
  bool RunSteps(std::span<const Step> steps, CSettings& config);
  void CloseProgress();
  // ExchangeDiversionSink (indication thread).
  void OnDiversionEntry(const std::string& msn, const std::string& destination, std::uint8_t byte1,
                        std::uint8_t kind) override;

  DeviceLink& link_;
  KnownConfiguration& known_;
  Options options_;
  const UiServices ui_;
  std::optional<ConfigSnapshot> lastKept_;
  bool holdSnapshots_ = false;

  std::mutex viewMutex_;  // held while a report is handed to the page
  ExchangeDiversionView* exchangeView_ = nullptr;
};

}  // namespace lumo
