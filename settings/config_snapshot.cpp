/*
 * Writes a configuration snapshot as JSON text and reads it back. ToJson writes one section for
 * each group held; FromJson checks format and version first, then fills a local snapshot section
 * by section. The reading helpers throw Invalid with a reason, which FromJson turns into an empty
 * result and an error text, so the caller gets a whole snapshot or none. Times pass through
 * LocalTimeText and ParseTimeText.
 */
#include "settings/config_snapshot.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "device_link/device_text.h"

namespace lumo {

namespace {

using Json = nlohmann::ordered_json;

// The length limits are applied when a file is read, not when one is written; TextOf measures them
// with DeviceTextLength.
constexpr std::size_t kMsnChars = 20;
constexpr std::size_t kDestinationChars = 21;
// ReadExchange uses the list position as index into the exchange arrays, so this must not exceed
// their length.
constexpr std::size_t kExchangeEntries = 10;

// Per-extension values, in the order of their keys in the file.
struct ExtensionKey {
  const char* name;
  std::array<std::uint32_t, 4> CSettings::*field;
};
// Both ExtensionsJson and ReadExtensions go through this table, so a row added here is written and
// read alike. It also becomes required: files without the new key are then refused as missing it.
constexpr ExtensionKey kExtensionKeys[] = {
    {"externalLine", &CSettings::PreferedDialtones},
    {"callWaitingSuppressed", &CSettings::CallWaitingTone},
    {"groupCall", &CSettings::RingCircuit},
    {"clip", &CSettings::CLIP},
    {"clir", &CSettings::CLIR},
    {"colp", &CSettings::COLP},
    {"colr", &CSettings::COLR},
};

Json ExtensionsJson(const CSettings& config) {
  Json extensions = Json::array();
  for (std::size_t e = 0; e < 4; ++e) {
    Json extension;
    extension["extension"] = e + 1;
    Json msns = Json::array();
    for (std::size_t k = 0; k < CMsnTable::kSlots; ++k) msns.push_back(config.Msns.GetMsn(e, k));
    extension["msns"] = msns;
    for (const ExtensionKey& key : kExtensionKeys) extension[key.name] = (config.*key.field)[e];
    extensions.push_back(extension);
  }
  return extensions;
}

Json SecondBChannelJson(const CSettings& config) {
  Json diversions = Json::array();
  for (std::size_t e = 0; e < 4; ++e) {
    diversions.push_back({{"extension", e + 1},
                          {"type", config.DivertType[e]},
                          {"destination", config.DivertNumber[e]}});
  }
  return diversions;
}

// Only the first entries elements are written, so the count must not exceed the arrays' length.
// With 0 the result is an empty list, which still says that the exchange group is held.
Json ExchangeJson(const CSettings& config, int entries) {
  Json diversions = Json::array();
  for (int i = 0; i < entries; ++i) {
    // The type is unsigned in the settings but signed in the file: 0xFFFFFFFF, which stands for no
    // type chosen, is written as -1. ReadExchange accepts -1 and casts it back to the same value.
    diversions.push_back({{"msn", config.ExtServedNumber[i]},
                          {"destination", config.ExtDivertNumber[i]},
                          {"type", static_cast<std::int32_t>(config.ExtDivertType[i])}});
  }
  return diversions;
}

// Reading: every failure throws this with the reason.
struct Invalid {
  std::string reason;
};

// The result refers into the parsed document and is valid only as long as that is. A value that is
// not an object is reported as lacking the key, so a file holding just a list fails with "missing
// format".
const Json& Member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) throw Invalid{std::string("missing ") + key};
  return object.at(key);
}

// A maxDeviceChars of 0 means no limit.
std::string TextOf(const Json& value, const char* what, std::size_t maxDeviceChars = 0) {
  if (!value.is_string()) throw Invalid{std::string(what) + " is not a text"};
  std::string text = value.get<std::string>();
  if (maxDeviceChars && DeviceTextLength(text) > maxDeviceChars) {
    throw Invalid{std::string(what) + " \"" + text + "\" is longer than " +
                  std::to_string(maxDeviceChars) + " characters"};
  }
  return text;
}

std::string Text(const Json& object, const char* key, std::size_t maxDeviceChars = 0) {
  return TextOf(Member(object, key), key, maxDeviceChars);
}

// Both bounds are allowed values. A number written with a fraction, even 2.0, is not an integer to
// the JSON library and is refused.
std::int64_t Number(const Json& object, const char* key, std::int64_t min, std::int64_t max) {
  const Json& value = Member(object, key);
  if (!value.is_number_integer()) throw Invalid{std::string(key) + " is not a whole number"};
  std::int64_t number = value.get<std::int64_t>();
  if (number < min || number > max) {
    throw Invalid{std::string(key) + " " + std::to_string(number) + " is outside " +
                  std::to_string(min) + ".." + std::to_string(max)};
  }
  return number;
}

// The readers index the list without checking again, so the size limits given here are what keeps
// them inside it. The error text names a lower limit only when it equals the upper one; the
// callers pass either equal limits or a minimum of 0.
const Json& Array(const Json& object, const char* key, std::size_t minSize, std::size_t maxSize) {
  const Json& value = Member(object, key);
  if (!value.is_array() || value.size() < minSize || value.size() > maxSize) {
    throw Invalid{
        std::string(key) + " must be a list of " +
        (minSize == maxSize ? std::to_string(minSize) : "at most " + std::to_string(maxSize)) +
        " entries"};
  }
  return value;
}

// The place in the list decides which extension is filled, and the number must agree with it: the
// entry at index 1 has to say 2. A reordered file is refused rather than read into the wrong
// extensions.
void CheckExtensionNumber(const Json& entry, std::size_t index) {
  if (Number(entry, "extension", 1, 4) != static_cast<std::int64_t>(index + 1)) {
    throw Invalid{"extension " + std::to_string(index + 1) + " is out of order"};
  }
}

// Needs a list of exactly four entries, which FromJson ensures through Array. A failure halfway
// leaves config partly filled; that does no harm, as FromJson then drops the whole snapshot.
void ReadExtensions(const Json& list, CSettings& config) {
  for (std::size_t e = 0; e < 4; ++e) {
    const Json& entry = list[e];
    CheckExtensionNumber(entry, e);
    const Json& msns = Array(entry, "msns", CMsnTable::kSlots, CMsnTable::kSlots);
    for (std::size_t k = 0; k < CMsnTable::kSlots; ++k) {
      config.Msns.SetMsn(e, k, TextOf(msns[k], "msn", kMsnChars));
    }
    for (const ExtensionKey& key : kExtensionKeys) {
      (config.*key.field)[e] = static_cast<std::uint32_t>(Number(entry, key.name, 0, 255));
    }
  }
}

void ReadSecondBChannel(const Json& list, CSettings& config) {
  for (std::size_t e = 0; e < 4; ++e) {
    const Json& entry = list[e];
    CheckExtensionNumber(entry, e);
    config.DivertType[e] = static_cast<std::uint32_t>(Number(entry, "type", 0, 255));
    config.DivertNumber[e] = Text(entry, "destination", kMsnChars);
  }
}

int ReadExchange(const Json& list, CSettings& config) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    config.ExtServedNumber[i] = Text(entry, "msn", kMsnChars);
    config.ExtDivertNumber[i] = Text(entry, "destination", kDestinationChars);
    // -1: no type chosen (the telephone system is sent nothing for it).
    config.ExtDivertType[i] = static_cast<std::uint32_t>(Number(entry, "type", -1, 255));
    // An empty msn passes only as the sole entry. With two entries it is refused in either place,
    // since the list size is then 2.
    if (config.ExtServedNumber[i].empty() && (i > 0 || list.size() > 1)) {
      throw Invalid{"only a single entry may be for all MSNs (an empty msn)"};
    }
  }
  return static_cast<int>(list.size());
}

// Takes digits only, with no sign or space, and returns false instead of reading past the end.
// From "2025-01-31", at 5 and count 2 give 1. After a false result value may hold a part of the
// number and must not be used.
bool ParseDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ConfigSnapshot::Has(ConfigGroup group) const {
  switch (group) {
    case ConfigGroup::kExtensions:
      return hasExtensions;
    case ConfigGroup::kSecondBChannel:
      return hasSecondBChannel;
    case ConfigGroup::kExchange:
      return hasExchange;
  }
  return false;
}

// The time taken and the reason are left out, so two readings of an unchanged system count as the
// same. A group that neither snapshot holds is skipped, whatever its fields contain.
bool ConfigSnapshot::SameContent(const ConfigSnapshot& other) const {
  if (deviceType != other.deviceType || firmwareVersion != other.firmwareVersion ||
      firmwareDate != other.firmwareDate) {
    return false;
  }
  for (ConfigGroup group :
       {ConfigGroup::kExtensions, ConfigGroup::kSecondBChannel, ConfigGroup::kExchange}) {
    if (Has(group) != other.Has(group)) return false;
    if (Has(group) && !SameGroup(group, config, other.config)) return false;
  }
  // SameGroup does not see the number of entries in use, so it is compared here, but only when the
  // exchange group is held.
  return !hasExchange || exchangeEntries == other.exchangeEntries;
}

std::string ConfigSnapshot::ToJson() const {
  Json root;
  root["format"] = kFormat;
  root["version"] = kFormatVersion;
  root["taken"] = LocalTimeText(takenAt);
  root["reason"] = reason;
  root["device"] = {
      {"type", deviceType}, {"firmware", firmwareVersion}, {"firmwareDate", firmwareDate}};
  // A group that is not held gets no key at all, and FromJson takes the missing key to mean just
  // that.
  if (hasExtensions) root["extensions"] = ExtensionsJson(config);
  if (hasSecondBChannel) root["secondBChannelDiversions"] = SecondBChannelJson(config);
  if (hasExchange) root["exchangeDiversions"] = ExchangeJson(config, exchangeEntries);
  // Texts that are not UTF-8 cannot come from the settings; replace rather than throw.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<ConfigSnapshot> ConfigSnapshot::FromJson(std::string_view text, std::string* error) {
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw, tested
  // below.
  Json root = Json::parse(text, nullptr, false);
  auto fail = [&](const std::string& reason) -> std::optional<ConfigSnapshot> {
    if (error) *error = reason;
    return std::nullopt;
  };
  if (root.is_discarded()) return fail("not a JSON text");
  try {
    if (Text(root, "format") != kFormat) return fail("not a configuration snapshot");
    // The wide range lets a file of another format version get the message that names its version,
    // not one about a number out of range. The check comes before the other members are read, as
    // their layout depends on it.
    const std::int64_t version = Number(root, "version", 0, INT32_MAX);
    if (version != kFormatVersion) {
      return fail("snapshot format version " + std::to_string(version) + " is not known");
    }
    ConfigSnapshot snapshot;
    std::optional<std::int64_t> taken = ParseTimeText(Text(root, "taken"));
    if (!taken) throw Invalid{"taken is not a time such as 2025-01-31T10:22:33+01:00"};
    snapshot.takenAt = *taken;
    snapshot.reason = Text(root, "reason");
    const Json& device = Member(root, "device");
    snapshot.deviceType = Text(device, "type");
    snapshot.firmwareVersion = Text(device, "firmware");
    snapshot.firmwareDate = Text(device, "firmwareDate");
    if (root.contains("extensions")) {
      ReadExtensions(Array(root, "extensions", 4, 4), snapshot.config);
      snapshot.hasExtensions = true;
    }
    if (root.contains("secondBChannelDiversions")) {
      ReadSecondBChannel(Array(root, "secondBChannelDiversions", 4, 4), snapshot.config);
      snapshot.hasSecondBChannel = true;
    }
    if (root.contains("exchangeDiversions")) {
      // An empty list is valid and differs from a missing key: the group is held, with no
      // diversions, and a restore then cancels the active ones.
      snapshot.exchangeEntries =
          ReadExchange(Array(root, "exchangeDiversions", 0, kExchangeEntries), snapshot.config);
      snapshot.hasExchange = true;
    }
    return snapshot;
  } catch (const Invalid& invalid) {
    return fail(invalid.reason);
  }
}

std::string ConfigSnapshot::LocalTimeText(std::int64_t secondsSinceEpoch) {
  std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&time, &local);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign is taken off first, so that the division and remainder work on a positive number. An
  // offset of -12600 gives '-', 12600 / 3600 = 3 and 1800 / 60 = 30, hence "-03:30".
  long offset = local.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, offset % 3600 / 60);
  return std::string(buffer) + zone;
}

std::optional<std::int64_t> ConfigSnapshot::ParseTimeText(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM.
  int year, month, day, hour, minute, second;
  // Twenty characters are the least possible: 19 for date and time and one for Z. The size is
  // tested first because the separators are then read by index.
  if (text.size() < 20 || !ParseDigits(text, 0, 4, year) || text[4] != '-' ||
      !ParseDigits(text, 5, 2, month) || text[7] != '-' || !ParseDigits(text, 8, 2, day) ||
      text[10] != 'T' || !ParseDigits(text, 11, 2, hour) || text[13] != ':' ||
      !ParseDigits(text, 14, 2, minute) || text[16] != ':' || !ParseDigits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  long offset = 0;
  std::string_view zone = text.substr(19);
  if (zone != "Z") {
    int zoneHours, zoneMinutes;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') ||
        !ParseDigits(zone, 1, 2, zoneHours) || zone[3] != ':' ||
        !ParseDigits(zone, 4, 2, zoneMinutes)) {
      return std::nullopt;
    }
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    offset = (zoneHours * 3600L + zoneMinutes * 60L) * (zone[0] == '-' ? -1 : 1);
  }
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // The fields are first converted as if they were UTC, then the offset is taken off:
  // 10:22:33+01:00 becomes 10:22:33 less 3600 seconds, which is 09:22:33 UTC. Using timegm keeps
  // the result independent of the zone of the machine that reads the file.
  return static_cast<std::int64_t>(timegm(&utc)) - offset;
}

}  // namespace lumo
