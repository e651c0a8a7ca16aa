/*
 * Carries the three configuration groups between the pages and the telephone system. The extension
 * and second-B-channel groups are tables of steps that RunSteps works through with a temporary
 * CSettings. The exchange diversions are programmed entry by entry and read back by a request
 * whose answers arrive later in OnDiversionEntry, on another thread; exchangeView_ is shared by
 * both threads and guarded by viewMutex_. Fully read or sent groups go into known_, from which
 * KeepSnapshot fills a snapshot, so it has to run before the first command that changes the
 * device.
 */
#include "settings/config_transfer.h"

#include <ctime>

#include "device_link/device_link.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr int kExchangeFirstPause = 3000;  // ms, after the first step of the first entry
constexpr int kExchangeLaterPause = 100;   // ms, of every later entry
// Slept between the command that cancels the exchange diversions and the request that reads them
// back.
constexpr Clock::Duration kAfterExchangeFactory{1000};

// Both values go to the same StoreConfiguration command: this byte alone decides between keeping
// the current settings and replacing them with the factory state.
constexpr std::uint8_t kStorePermanently = 1;
constexpr std::uint8_t kFactorySettings = 2;

using Step = ConfigTransfer::Step;

// --- Commands of the steps: reads go into scratch values, copied on success ---

bool ReadMsns(DeviceLink& link, CSettings& config) {
  MsnBlock block;
  if (!link.ReadMsns(block)) return false;
  config.Msns.Assign(block);
  return true;
}

// The member pointers are template arguments, so an instantiation is a plain function that fits
// Operation and can stand in a constexpr step table.
template <bool (DeviceLink::*Read)(ExtensionValues&),
          std::array<std::uint32_t, 4> CSettings::*Field>
bool ReadValues(DeviceLink& link, CSettings& config) {
  ExtensionValues values{};
  if (!(link.*Read)(values)) return false;
  config.*Field = values;
  return true;
}

// The order CLIP, CLIR, COLP, COLR has to match WriteClipClir, as the table rows carry no names.
bool ReadClipClir(DeviceLink& link, CSettings& config) {
  ClipClirTable table{};
  if (!link.ReadClipClir(table)) return false;
  config.CLIP = table[0];
  config.CLIR = table[1];
  config.COLP = table[2];
  config.COLR = table[3];
  return true;
}

bool WriteMsns(DeviceLink& link, CSettings& config) {
  MsnBlock block;
  config.Msns.CopyTo(block.data());
  return link.WriteMsns(block);
}

template <bool (DeviceLink::*Write)(const ExtensionValues&),
          std::array<std::uint32_t, 4> CSettings::*Field>
bool WriteValues(DeviceLink& link, CSettings& config) {
  return (link.*Write)(config.*Field);
}

bool WriteClipClir(DeviceLink& link, CSettings& config) {
  return link.WriteClipClir({config.CLIP, config.CLIR, config.COLP, config.COLR});
}

bool ReadDiversions(DeviceLink& link, CSettings& config) {
  DiversionTable table;
  if (!link.ReadDiversions(table)) return false;
  config.DivertType = table.modes;
  config.DivertNumber = table.numbers;
  return true;
}

bool WriteDiversions(DeviceLink& link, CSettings& config) {
  DiversionTable table;
  table.modes = config.DivertType;
  table.numbers = config.DivertNumber;  // the link sends up to 20 characters, unterminated when 20
  return link.WriteDiversions(table);
}

// The settings parameter is there to fit Operation; the command acts on what the device already
// holds.
bool StorePermanently(DeviceLink& link, CSettings&) {
  return link.StoreConfiguration(kStorePermanently);
}

bool LoadFactorySettings(DeviceLink& link, CSettings&) {
  return link.StoreConfiguration(kFactorySettings);
}

// --- The sequences ------------------------------------------------------------------

constexpr Step kLoadExtensions[] = {
    {ProgressTextId::kLoadingMsns, 20, ReadMsns},
    {ProgressTextId::kLoadingExternalLines, 40,
     ReadValues<&DeviceLink::ReadExternalLines, &CSettings::PreferedDialtones>},
    {ProgressTextId::kLoadingCallWaitingSuppression, 60,
     ReadValues<&DeviceLink::ReadCallWaitingSuppression, &CSettings::CallWaitingTone>},
    {ProgressTextId::kLoadingGroupCall, 80,
     ReadValues<&DeviceLink::ReadGroupCall, &CSettings::RingCircuit>},
    {ProgressTextId::kLoadingClipClir, 100, ReadClipClir},
};

// Storing comes last so that it covers the values sent by the steps before it.
constexpr Step kTransmitExtensions[] = {
    {ProgressTextId::kSendingMsns, 14, WriteMsns},
    {ProgressTextId::kSendingExternalLines, 28,
     WriteValues<&DeviceLink::WriteExternalLines, &CSettings::PreferedDialtones>},
    {ProgressTextId::kSendingCallWaitingSuppression, 42,
     WriteValues<&DeviceLink::WriteCallWaitingSuppression, &CSettings::CallWaitingTone>},
    {ProgressTextId::kSendingGroupCall, 55,
     WriteValues<&DeviceLink::WriteGroupCall, &CSettings::RingCircuit>},
    {ProgressTextId::kSendingClipClir, 68, WriteClipClir},
    {ProgressTextId::kStoringPermanently, 81, StorePermanently},
};

// Stays below the first percentage of kLoadExtensions, because FactoryExtensions goes straight on
// to that load: the progress runs 10, 20, 40 and so on up to 100.
constexpr Step kFactoryExtensions[] = {
    {ProgressTextId::kLoadingFactorySettings, 10, LoadFactorySettings}};

constexpr Step kLoadDiversions[] = {
    {ProgressTextId::kLoadingSecondBChannelDiversion, 60, ReadDiversions}};

constexpr Step kTransmitDiversions[] = {
    {ProgressTextId::kSendingSecondBChannelDiversion, 30, WriteDiversions},
    {ProgressTextId::kStoringPermanently, 70, StorePermanently},
};

constexpr Step kFactoryDiversions[] = {
    {ProgressTextId::kLoadingFactorySettings, 30, LoadFactorySettings}};

}  // namespace

ConfigTransfer::ConfigTransfer(DeviceLink& link, KnownConfiguration& known, Options options,
                               const UiServices& ui)
    : link_(link), known_(known), options_(options), ui_(ui) {}

// The link must outlive this object. Releasing the sink here, in the body, comes before viewMutex_
// and known_ go, which OnDiversionEntry uses.
ConfigTransfer::~ConfigTransfer() {
  link_.ReleaseExchangeDiversionSink(this);
}

bool ConfigTransfer::RunSteps(std::span<const Step> steps, CSettings& config) {
  bool all = true;
  for (const Step& step : steps) {
    ui_.ShowProgress(step.progress, step.percent);
    // The command stands left of &&, so it runs whatever all holds; the other way round, a failure
    // in step 2 of 5 would skip steps 3 to 5.
    all = step.run(link_, config) && all;
  }
  return all;
}

void ConfigTransfer::CloseProgress() {
  ui_.ShowProgress(kProgressClose, 100);
}

// --- Extension configuration ------------------------------------------------------------

bool ConfigTransfer::LoadExtensions(ConfigurationView& page) {
  CSettings config;
  bool all = RunSteps(kLoadExtensions, config);
  // Shown even after a failed step, so the parts that were read still reach the page.
  page.ShowConfiguration(config);
  CloseProgress();
  // Requires every step to have succeeded: otherwise defaults left by a failed read would later be
  // written to a snapshot as if the device had held them.
  if (all) known_.Set(ConfigGroup::kExtensions, config);
  return all;
}

bool ConfigTransfer::TransmitExtensions(ConfigurationView& page) {
  // Has to precede both the sending and known_.Set below, which replaces the values the snapshot
  // is made from.
  KeepSnapshot(ConfigSnapshot::kBeforeTransmit);
  CSettings config;
  page.WriteConfiguration(config);
  bool all = RunSteps(kTransmitExtensions, config);
  CloseProgress();
  if (all) known_.Set(ConfigGroup::kExtensions, config);
  return all;
}

bool ConfigTransfer::FactoryExtensions(ConfigurationView& page) {
  KeepSnapshot(ConfigSnapshot::kBeforeFactorySettings);
  CSettings unused;
  if (!RunSteps(kFactoryExtensions, unused)) {
    CloseProgress();
    return false;
  }
  // The telephone system put its whole configuration back to the factory
  // state: the second-B-channel group as last seen is no longer there.
  known_.Forget(ConfigGroup::kSecondBChannel);
  return LoadExtensions(page);
}

// --- Second-B-channel diversions -----------------------------------------------------------

bool ConfigTransfer::LoadDiversions(ConfigurationView& page) {
  CSettings config;
  bool read = RunSteps(kLoadDiversions, config);
  // Unlike the extension load there is a single step, so a failure leaves nothing partial to show
  // and the page keeps its contents.
  if (read) {
    page.ShowConfiguration(config);
    known_.Set(ConfigGroup::kSecondBChannel, config);
  }
  CloseProgress();
  return read;
}

bool ConfigTransfer::TransmitDiversions(ConfigurationView& page) {
  KeepSnapshot(ConfigSnapshot::kBeforeTransmit);
  CSettings config;
  page.WriteConfiguration(config);
  bool all = RunSteps(kTransmitDiversions, config);
  CloseProgress();
  if (all) known_.Set(ConfigGroup::kSecondBChannel, config);
  return all;
}

bool ConfigTransfer::FactoryDiversions(ConfigurationView& page) {
  KeepSnapshot(ConfigSnapshot::kBeforeFactorySettings);
  CSettings unused;
  if (!RunSteps(kFactoryDiversions, unused)) {
    CloseProgress();
    return false;
  }
  known_.Forget(ConfigGroup::kExtensions);
  return LoadDiversions(page);
}

// --- Exchange diversions ---------------------------------------------------------------------

bool ConfigTransfer::LoadExchangeDiversions(ExchangeDiversionView& page) {
  {
    // Registered before the request, so that a report has a page to go to however early it
    // arrives. The lock covers just the assignment and is free again before the link is called.
    std::lock_guard lock(viewMutex_);
    exchangeView_ = &page;
  }
  ui_.ShowProgress(ProgressTextId::kLoadingExchangeDiversions, 100);
  // This call and Interrogated bracket the request: known_ is told before a report can be merged,
  // and afterwards whether the device answered.
  known_.BeginInterrogation();
  bool answered = link_.RequestExchangeDiversions(this);
  known_.Interrogated(answered);
  CloseProgress();
  if (answered) page.ClearRows();
  return answered;
}

bool ConfigTransfer::TransmitExchangeDiversions(ExchangeDiversionView& page) {
  CSettings config;
  ui_.ShowProgress(ProgressTextId::kSendingExchangeDiversions, 10);
  const int entries = page.WriteEntries(config);
  // Checked before KeepSnapshot, so an empty page neither writes a snapshot nor starts a reload.
  if (entries <= 0) {
    CloseProgress();
    return true;  // nothing to send
  }
  KeepSnapshot(ConfigSnapshot::kBeforeTransmit);
  bool all = true;
  for (int j = 0; j < entries; ++j) {
    // Multiplying before the integer division keeps the steps: 3 entries show 10, 40 and 70, while
    // 90 * (j / entries) would stay at 0.
    ui_.ShowProgress(ProgressTextId::kSendingExchangeDiversions, 10 + 90 * j / entries);
    // A type outside 0..4 (none chosen) is not sent: the command skips it.
    all = link_.ProgramExchangeDiversion(config.ExtServedNumber[j], config.ExtDivertNumber[j],
                                         static_cast<int>(config.ExtDivertType[j]),
                                         j == 0 ? kExchangeFirstPause : kExchangeLaterPause) &&
          all;
  }
  CloseProgress();
  // The load stands first so that it also runs after a failed entry: the page then shows what the
  // device reports, not what was meant to be sent.
  return LoadExchangeDiversions(page) && all;
}

// Sends no kFactorySettings command, unlike the other two groups, but a single diversion command
// with empty numbers and type 0.
bool ConfigTransfer::FactoryExchangeDiversions(ExchangeDiversionView& page) {
  KeepSnapshot(ConfigSnapshot::kBeforeFactorySettings);
  ui_.ShowProgress(ProgressTextId::kLoadingFactorySettings, 80);
  // Off for all MSNs: cancels every diversion of the access.
  bool cancelled = link_.ProgramExchangeDiversion("", "", 0, kExchangeFirstPause);
  ui_.ShowProgress(ProgressTextId::kLoadingFactorySettings, 100);
  GetClock().SleepFor(kAfterExchangeFactory);
  CloseProgress();
  if (cancelled) LoadExchangeDiversions(page);
  return cancelled;
}

void ConfigTransfer::Release(ExchangeDiversionView& page) {
  // OnDiversionEntry holds the same mutex while it hands over a report, so this waits for a
  // hand-over in progress. PostDiversionReport must therefore not call back into Release or wait
  // for the user interface thread, or both would block.
  std::lock_guard lock(viewMutex_);
  // Another page may have registered since; its registration stays.
  if (exchangeView_ == &page) exchangeView_ = nullptr;
}

void ConfigTransfer::OnDiversionEntry(const std::string& msn, const std::string& destination,
                                      std::uint8_t byte1, std::uint8_t kind) {
  ExchangeDiversionEntry report;
  report.kind = kind;
  report.byte1 = byte1;
  report.msn = msn;
  report.destination = destination;
  // Merged before the page is looked at, so known_ follows the reports even when no page is
  // registered.
  known_.MergeReport(report);
  std::lock_guard lock(viewMutex_);
  if (exchangeView_) exchangeView_->PostDiversionReport(report);
}

// --- All groups, snapshots -----------------------------------------------------------------

bool ConfigTransfer::FactorySettings(ConfigurationView& msnPage, ConfigurationView& diversionPage,
                                     ExchangeDiversionView& exchangePage) {
  if (ui_.ShowMessage(MessageId::kLoadFactorySettings, Tone::kQuestion, ButtonSet::kYesNo) !=
      MessageResult::kYes) {
    return false;
  }
  KeepSnapshot(ConfigSnapshot::kBeforeFactorySettings);
  // The earlier value is put back at the end, so a caller that already holds snapshots still does
  // so afterwards. Meanwhile the KeepSnapshot calls inside the three operations return at once;
  // without the hold, later ones could record a half-reset state.
  const bool held = holdSnapshots_;
  holdSnapshots_ = true;
  bool all = FactoryExtensions(msnPage);
  all = FactoryDiversions(diversionPage) && all;
  all = FactoryExchangeDiversions(exchangePage) && all;
  holdSnapshots_ = held;
  return all;
}

std::optional<std::string> ConfigTransfer::KeepSnapshot(std::string_view reason) {
  if (!options_.snapshots || holdSnapshots_ || !known_.HasAny()) return std::nullopt;
  ConfigSnapshot snapshot;
  snapshot.takenAt = static_cast<std::int64_t>(std::time(nullptr));
  snapshot.reason = std::string(reason);
  if (options_.identity) {
    snapshot.deviceType = options_.identity->Controller;
    snapshot.firmwareVersion = options_.identity->Version;
    snapshot.firmwareDate = options_.identity->VersionDate;
  }
  snapshot.hasExtensions = known_.Has(ConfigGroup::kExtensions);
  snapshot.hasSecondBChannel = known_.Has(ConfigGroup::kSecondBChannel);
  snapshot.hasExchange = known_.Has(ConfigGroup::kExchange);
  snapshot.config = known_.Values(&snapshot.exchangeEntries);
  // Time and reason do not count: a backup asked for right after a transmit snapshot, with nothing
  // changed, returns nullopt.
  if (lastKept_ && lastKept_->SameContent(snapshot)) return std::nullopt;
  std::string error;
  std::optional<std::string> path = options_.snapshots->Keep(snapshot, &error);
  if (!path) {
    Trace("Configuration snapshot not kept: %s\n", error.c_str());
    std::string line = LoadString(StringId::kSnapshotNotKept);
    if (std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, error);
    // A snapshot that cannot be written is noted but does not stop the transfer, as the callers
    // here ignore the result.
    ui_.AddStatusEntry(line, -1);
    return std::nullopt;
  }
  // Set after a successful write only, so content that failed to be stored is tried again next
  // time.
  lastKept_ = std::move(snapshot);
  return path;
}

}  // namespace lumo
