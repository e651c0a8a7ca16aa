#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/config_groups.h"
#include "settings/settings.h"

namespace lumo {

// A copy of the telephone system's configuration as a file a user can read
// and compare: the three groups (each may be missing), the device type and
// firmware it came from, when and why it was taken. The file is JSON (UTF-8,
// keys in a fixed order, two-space indent); the README describes it.
class ConfigSnapshot {
 public:
  static constexpr std::string_view kFormat = "lumo-config-snapshot";
  static constexpr int kFormatVersion = 1;

  // Why it was taken.
  static constexpr std::string_view kBeforeTransmit = "transmit";
  static constexpr std::string_view kBeforeFactorySettings = "factory";
  static constexpr std::string_view kBackup = "backup";
  static constexpr std::string_view kBeforeRestore = "restore";

  std::int64_t takenAt = 0;  // seconds since 1970-01-01 UTC
  std::string reason;
  std::string deviceType;       // Controller
  std::string firmwareVersion;  // Version
  std::string firmwareDate;     // VersionDate

  bool hasExtensions = false;
  bool hasSecondBChannel = false;
  bool hasExchange = false;
  int exchangeEntries = 0;  // entries of the exchange group, 0..10
  // The groups' values; every other field keeps the constructor's default.
  CSettings config;

  bool Has(ConfigGroup group) const;
  // The same groups with the same values from the same device (time and
  // reason aside).
  bool SameContent(const ConfigSnapshot& other) const;

  std::string ToJson() const;
  // nullopt with *error set for a text that is not a snapshot of this format
  // or holds values the telephone system cannot take.
  static std::optional<ConfigSnapshot> FromJson(std::string_view text, std::string* error);

  // "2025-01-31T10:22:33+01:00": the local time with its offset from UTC.
  static std::string LocalTimeText(std::int64_t secondsSinceEpoch);
  static std::optional<std::int64_t> ParseTimeText(std::string_view text);
};

}  // namespace lumo
