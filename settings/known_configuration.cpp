/*
 * Keeps the last known settings groups behind one mutex, each with a flag that says whether its
 * values count. Set raises a group's flag and Forget lowers it. For the exchange group,
 * BeginInterrogation saves the rows and empties them, MergeReport fills them from the indication
 * thread, and Interrogated keeps the result or brings the saved rows back. Values builds a fresh
 * settings object from the flagged groups only.
 */
#include "settings/known_configuration.h"

namespace lumo {

void KnownConfiguration::Set(ConfigGroup group, const CSettings& config) {
  std::lock_guard lock(mutex_);
  switch (group) {
    case ConfigGroup::kExtensions:
      CopyGroup(group, config, values_);
      extensions_ = true;
      break;
    case ConfigGroup::kSecondBChannel:
      CopyGroup(group, config, values_);
      secondBChannel_ = true;
      break;
    case ConfigGroup::kExchange:
      exchangeRows_.Show(config);
      exchange_ = true;
      break;
  }
}

void KnownConfiguration::Forget(ConfigGroup group) {
  std::lock_guard lock(mutex_);
  switch (group) {
    case ConfigGroup::kExtensions:
      // Lowering the flag is enough: the old values stay stored, but Has and Values go by the
      // flag.
      extensions_ = false;
      break;
    case ConfigGroup::kSecondBChannel:
      secondBChannel_ = false;
      break;
    case ConfigGroup::kExchange:
      exchange_ = false;
      break;
  }
}

void KnownConfiguration::BeginInterrogation() {
  std::lock_guard lock(mutex_);
  // A second begin before Interrogated keeps the first copy, so a failure goes back to the last
  // confirmed rows and not to half-built ones.
  if (!beforeInterrogation_) {
    beforeInterrogation_ = exchangeRows_;
    exchangeBefore_ = exchange_;
  }
  exchangeRows_.Clear();
}

void KnownConfiguration::Interrogated(bool answered) {
  std::lock_guard lock(mutex_);
  // With no interrogation open there is nothing to confirm or undo, and the flag stays as it is.
  if (!beforeInterrogation_) return;
  if (answered) {
    exchange_ = true;
  } else {
    exchangeRows_ = *beforeInterrogation_;
    exchange_ = exchangeBefore_;
  }
  beforeInterrogation_.reset();
}

void KnownConfiguration::MergeReport(const ExchangeDiversionEntry& report) {
  {
    std::lock_guard lock(mutex_);
    exchangeRows_ = ExchangeDiversionRows::Merge(exchangeRows_, report);
    ++reports_;
  }
  // Notified after the lock is released, so the woken waiter can take the mutex at once.
  reported_.notify_all();
}

void KnownConfiguration::WaitForReports(Clock::Duration quiet, Clock::Duration maxWait) {
  // Fixed once before the loop, so a steady flow of reports cannot stretch the wait past maxWait.
  const Clock::TimePoint end = GetClock().Now() + maxWait;
  std::unique_lock lock(mutex_);
  for (;;) {
    const Clock::Duration left =
        std::chrono::duration_cast<Clock::Duration>(end - GetClock().Now());
    if (left <= Clock::Duration::zero()) return;
    const std::uint64_t seen = reports_;
    // Each new report starts another quiet period, cut to the time left: with quiet at 2 s and 0.5
    // s left it waits 0.5 s. Comparing the counter keeps a spurious wakeup from passing for a
    // report.
    if (!GetClock().WaitFor(lock, reported_, std::min(quiet, left),
                            [&] { return reports_ != seen; })) {
      return;
    }
  }
}

std::uint64_t KnownConfiguration::ReportsMerged() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

bool KnownConfiguration::Has(ConfigGroup group) const {
  std::lock_guard lock(mutex_);
  switch (group) {
    case ConfigGroup::kExtensions:
      return extensions_;
    case ConfigGroup::kSecondBChannel:
      return secondBChannel_;
    case ConfigGroup::kExchange:
      return exchange_;
  }
  return false;
}

bool KnownConfiguration::HasAny() const {
  std::lock_guard lock(mutex_);
  return extensions_ || secondBChannel_ || exchange_;
}

CSettings KnownConfiguration::Values(int* exchangeEntries) const {
  std::lock_guard lock(mutex_);
  CSettings values;
  if (extensions_) CopyGroup(ConfigGroup::kExtensions, values_, values);
  if (secondBChannel_) CopyGroup(ConfigGroup::kSecondBChannel, values_, values);
  // An unknown exchange group writes nothing and counts as 0 entries.
  int entries = exchange_ ? exchangeRows_.WriteInto(values) : 0;
  if (exchangeEntries) *exchangeEntries = entries;
  return values;
}

}  // namespace lumo
