/*
 * Keeps configuration snapshots as JSON files in one folder, where the file name alone carries the
 * time and order of each. Keep writes a new file under a free name and then deletes the oldest
 * ones beyond kKept. SnapshotFiles is the shared listing: it accepts only names of the form Keep
 * produces and sorts them oldest first, which both the deletion in Keep and the newest-first
 * result of List depend on. Failures come back as an empty optional or false, with a text if the
 * caller passed a string for it.
 */
#include "settings/snapshot_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/registry/atomic_file_writer.h"
#include "platform/registry/user_folders.h"
#include "platform/temporary_file.h"

namespace lumo {

namespace {

constexpr std::string_view kPrefix = "snapshot-";
constexpr std::string_view kSuffix = ".json";
constexpr std::size_t kStampLength = 16;  // YYYYMMDDTHHMMSSZ

// The time is written in UTC with fixed-width fields, so comparing stamps as text compares times;
// 0 gives 19700101T000000Z.
std::string Stamp(std::int64_t secondsSinceEpoch) {
  std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SnapshotStore::DefaultFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* folder = std::getenv("LUMO_SNAPSHOT_DIR"); folder && *folder) return folder;
  return UserFolders::DataHome() + "/lumo-config/snapshots";
}

std::vector<SnapshotStore::Name> SnapshotStore::SnapshotFiles() const {
  std::vector<Name> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty listing, because the error code overload yields
  // the end iterator.
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    std::string file = item.path().filename().string();
    std::string_view rest = file;
    if (!rest.starts_with(kPrefix) || !rest.ends_with(kSuffix)) continue;
    rest.remove_prefix(kPrefix.size());
    rest.remove_suffix(kSuffix.size());
    if (rest.size() < kStampLength) continue;
    std::string_view stamp = rest.substr(0, kStampLength);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != 'T' || !AllDigits(stamp.substr(9, 6)) ||
        stamp[15] != 'Z') {
      continue;
    }
    // A name without a number is the first of its second, so it sorts before "-2".
    Name name{file, std::string(stamp), 1};
    std::string_view sequence = rest.substr(kStampLength);
    if (!sequence.empty()) {
      // At most five digits pass, which keeps the value within int. It is compared as a number, so
      // "-10" follows "-2".
      if (sequence[0] != '-' || !AllDigits(sequence.substr(1)) || sequence.size() > 6) continue;
      name.sequence = std::atoi(std::string(sequence.substr(1)).c_str());
    }
    if (item.is_regular_file(ec)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
    return std::tie(a.stamp, a.sequence) < std::tie(b.stamp, b.sequence);
  });
  return names;
}

std::optional<std::string> SnapshotStore::Keep(const ConfigSnapshot& snapshot, std::string* error) {
  int code = 0;
  if (!AtomicFileWriter::CreateFolders(folder_, &code)) {
    if (error) *error = folder_ + ": " + std::strerror(code);
    return std::nullopt;
  }
  const std::string stamp = Stamp(snapshot.takenAt);
  std::string path;
  // Snapshots of the same second get "-2", "-3" and so on instead of replacing the earlier file.
  for (int sequence = 1;; ++sequence) {
    std::string file = std::string(kPrefix) + stamp +
                       (sequence > 1 ? "-" + std::to_string(sequence) : std::string()) +
                       std::string(kSuffix);
    path = folder_ + "/" + file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) break;
  }
  // Writing comes before deleting, so a failed write costs no older snapshot.
  if (!Write(path, snapshot, error)) return std::nullopt;
  // Snapshots that a crash ended leave their temporary files behind.
  TemporaryFile::RemoveStaleInFolder(folder_);
  std::vector<Name> names = SnapshotFiles();
  // With kKept + 2 files, indexes 0 and 1 are removed, the two oldest.
  for (std::size_t i = 0; i + kKept < names.size(); ++i) {
    std::error_code ec;
    std::filesystem::remove(folder_ + "/" + names[i].file, ec);
  }
  return path;
}

std::vector<SnapshotStore::Entry> SnapshotStore::List() const {
  std::vector<Name> names = SnapshotFiles();
  std::vector<Entry> entries;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    Entry entry;
    entry.path = folder_ + "/" + name->file;
    // An unreadable file still gets an entry, with its error text and no snapshot.
    entry.snapshot = Load(entry.path, &entry.error);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<ConfigSnapshot> SnapshotStore::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  // The last, shorter block makes read fail but leaves gcount above zero, so it is still appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileSize) {
      if (error) *error = path + ": too large for a snapshot";
      return std::nullopt;
    }
  }
  std::string reason;
  std::optional<ConfigSnapshot> snapshot = ConfigSnapshot::FromJson(text, &reason);
  if (!snapshot && error) *error = path + ": " + reason;
  return snapshot;
}

bool SnapshotStore::Write(const std::string& path, const ConfigSnapshot& snapshot,
                          std::string* error) {
  int code = 0;
  if (AtomicFileWriter::Write(path, snapshot.ToJson(), &code)) return true;
  if (error) *error = path + ": " + std::strerror(code);
  return false;
}

}  // namespace lumo
