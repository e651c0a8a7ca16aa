#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_snapshot.h"

namespace lumo {

// The folder of configuration snapshots that the program keeps before it
// overwrites the telephone system's configuration: one file per snapshot,
// named "snapshot-YYYYMMDDTHHMMSSZ.json" by its time in UTC (a second one in
// the same second gets "-2", "-3", ... before ".json"). Only the newest 20 such
// files are kept; other files in the folder are never touched.
class SnapshotStore {
 public:
  static constexpr std::size_t kKept = 20;
  // A file larger than this is no snapshot of ours and is not read.
  static constexpr std::size_t kMaxFileSize = 1 << 20;

  struct Entry {
    std::string path;
    std::optional<ConfigSnapshot> snapshot;  // nullopt: the file could not be read
    std::string error;                       // why not
  };

  explicit SnapshotStore(std::string folder) : folder_(std::move(folder)) {}

  // $LUMO_SNAPSHOT_DIR, else the user's data folder's lumo-config/snapshots.
  static std::string DefaultFolder();
  const std::string& Folder() const { return folder_; }

  // Writes the snapshot as a new file (the folder is created when missing),
  // then removes the oldest snapshot files beyond the newest 20. The new
  // file's path, or nullopt with *error set.
  std::optional<std::string> Keep(const ConfigSnapshot& snapshot, std::string* error = nullptr);
  // The snapshot files of the folder, newest first, each read.
  std::vector<Entry> List() const;

  // One snapshot file anywhere (lumo-cli backup and restore); written
  // atomically (the old content or the new, never half of either).
  static std::optional<ConfigSnapshot> Load(const std::string& path, std::string* error);
  static bool Write(const std::string& path, const ConfigSnapshot& snapshot, std::string* error);

 private:
  struct Name {
    std::string file;
    std::string stamp;  // YYYYMMDDTHHMMSSZ
    int sequence = 1;
  };
  std::vector<Name> SnapshotFiles() const;  // oldest first

  std::string folder_;
};

}  // namespace lumo
