/*
 * Runs the settings dialog's transfers without a dialog: SnapshotPages takes the place of the
 * pages and hands out a snapshot's values when a transfer asks for them. Reading goes through
 * ConfigTransfer into a KnownConfiguration, from which ReadInto fills the snapshot. Restore does
 * the same reading first, keeps the result if there is a store, and only then sends the groups,
 * with one transfer and one known configuration throughout.
 */
#include "settings/config_backup.h"

#include <ctime>

#include "device_link/device_link.h"
#include "settings/config_transfer.h"

namespace lumo {

namespace {

// Stands in for the three pages: shows nothing (the transfers keep what they
// read in the known configuration) and writes a snapshot's groups.
class SnapshotPages final : public ConfigurationView, public ExchangeDiversionView {
 public:
  // Without a source the pages serve reading only: WriteConfiguration leaves the settings alone
  // and WriteEntries reports 0 entries. The source is not copied, so it must outlive the pages.
  explicit SnapshotPages(const ConfigSnapshot* source = nullptr) : source_(source) {}

  void ShowConfiguration(const CSettings&) override {}
  void WriteConfiguration(CSettings& settings) override {
    if (source_) settings = source_->config;
  }
  int WriteEntries(CSettings& settings) override {
    if (!source_) return 0;
    settings = source_->config;
    return source_->exchangeEntries;
  }
  void ClearRows() override {}
  void PostDiversionReport(const ExchangeDiversionEntry&) override {}

 private:
  const ConfigSnapshot* source_;
};

// Reports that come after a read must not reach pages that went.
class ReleaseWhenDone {
 public:
  ReleaseWhenDone(ConfigTransfer& transfer, ExchangeDiversionView& page)
      : transfer_(transfer), page_(page) {}
  ~ReleaseWhenDone() { transfer_.Release(page_); }
  ReleaseWhenDone(const ReleaseWhenDone&) = delete;
  ReleaseWhenDone& operator=(const ReleaseWhenDone&) = delete;

 private:
  ConfigTransfer& transfer_;
  ExchangeDiversionView& page_;
};

}  // namespace

bool ConfigBackup::ReadInto(KnownConfiguration& known, ConfigSnapshot& snapshot,
                            ConfigTransfer& transfer, CSettings& identity) {
  IdentificationInfo info;
  bool all = link_.Identify(&info);
  identity.Controller = info.type;
  identity.Version = info.version;
  identity.VersionDate = info.dateTime;
  SnapshotPages pages;
  // Declared after pages, so it is destroyed first and the transfer releases the page while it
  // still exists.
  ReleaseWhenDone release(transfer, pages);
  // The call stands to the left of && so that it runs even after an earlier failure; one failed
  // group does not keep the next from being read.
  all = transfer.LoadExtensions(pages) && all;
  all = transfer.LoadDiversions(pages) && all;
  bool interrogated = transfer.LoadExchangeDiversions(pages);
  if (interrogated) known.WaitForReports(timing_.reportQuiet, timing_.reportMaxWait);
  all = interrogated && all;

  snapshot = ConfigSnapshot{};
  snapshot.takenAt = static_cast<std::int64_t>(std::time(nullptr));
  snapshot.reason = std::string(ConfigSnapshot::kBackup);
  snapshot.deviceType = identity.Controller;
  snapshot.firmwareVersion = identity.Version;
  snapshot.firmwareDate = identity.VersionDate;
  // The flags come from the known configuration, not from the overall result, so one failed group
  // does not take the others out of the snapshot.
  snapshot.hasExtensions = known.Has(ConfigGroup::kExtensions);
  snapshot.hasSecondBChannel = known.Has(ConfigGroup::kSecondBChannel);
  snapshot.hasExchange = known.Has(ConfigGroup::kExchange);
  snapshot.config = known.Values(&snapshot.exchangeEntries);
  return all;
}

bool ConfigBackup::ReadAll(ConfigSnapshot& snapshot) {
  KnownConfiguration known;
  CSettings identity;
  ConfigTransfer transfer(link_, known, {nullptr, &identity}, ui_);
  return ReadInto(known, snapshot, transfer, identity);
}

bool ConfigBackup::Restore(const ConfigSnapshot& snapshot, ConfigSnapshot* current,
                           std::string* keptPath) {
  KnownConfiguration known;
  CSettings identity;
  ConfigTransfer transfer(link_, known, {keep_, &identity}, ui_);
  ConfigSnapshot now;
  bool read = ReadInto(known, now, transfer, identity);
  // Handed over before the check, so the caller receives what was read even when the restore stops
  // here.
  if (current) *current = now;
  if (!read) return false;
  if (keep_) {
    std::optional<std::string> kept = transfer.KeepSnapshot(ConfigSnapshot::kBeforeRestore);
    if (!kept) return false;  // no way back: nothing is sent
    if (keptPath) *keptPath = *kept;
  }
  transfer.HoldSnapshots(true);  // one way back for the whole restore

  SnapshotPages pages(&snapshot);
  ReleaseWhenDone release(transfer, pages);
  bool all = true;
  if (snapshot.hasExtensions) all = transfer.TransmitExtensions(pages) && all;
  if (snapshot.hasSecondBChannel) all = transfer.TransmitDiversions(pages) && all;
  // The count is compared too, because SameGroup looks at the arrays alone. When nothing differs,
  // the exchange diversions are neither cancelled nor sent again.
  const bool exchangeDiffers = now.exchangeEntries != snapshot.exchangeEntries ||
                               !SameGroup(ConfigGroup::kExchange, now.config, snapshot.config);
  if (snapshot.hasExchange && exchangeDiffers) {
    // Each entry programs the diversions of its own MSN only: the ones of
    // other MSNs go first.
    if (now.exchangeEntries > 0) all = transfer.FactoryExchangeDiversions(pages) && all;
    all = transfer.TransmitExchangeDiversions(pages) && all;
  }
  return all;
}

}  // namespace lumo
