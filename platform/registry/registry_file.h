#pragma once

#include <cstddef>
#include <string>

#include "platform/registry/regedit4_reader.h"
#include "platform/registry/registry_store.h"

namespace lumo {

enum class RegistryFileStatus {
  kLoaded,       // read completely
  kMissing,      // no file yet: an empty store
  kUnreadable,   // could not be opened or read (error holds errno)
  kTooLarge,     // larger than RegistryFile::kMaxFileSize: not read
  kNotRegedit4,  // not a REGEDIT4 text: nothing read
  kDamaged       // REGEDIT4, but some lines could not be taken (badLines)
};

struct RegistryLoadResult {
  RegistryFileStatus status = RegistryFileStatus::kMissing;
  int error = 0;
  std::size_t badLines = 0;
  std::size_t firstBadLine = 0;
  Regedit4Problem firstProblem = Regedit4Problem::kNone;
  // The file was valid UTF-8 with characters beyond ASCII (saved by a Linux
  // editor): it was read as UTF-8, and the next Save writes Windows-1252.
  bool readAsUtf8 = false;
  // Some of its characters do not exist in Windows-1252 and became '?': the
  // next Save keeps the file as a backup first.
  bool lostCharacters = false;

  // A sound file can be overwritten without losing anything.
  bool Sound() const {
    return status == RegistryFileStatus::kLoaded || status == RegistryFileStatus::kMissing;
  }
};

// The program's registry: a store kept in a REGEDIT4 file. Read once at start,
// written once at the end.
//
// REGEDIT4 text is Windows-1252; a file that is valid UTF-8 and holds
// characters beyond ASCII is read as UTF-8 (see RegistryLoadResult).
//
// A file that was not sound (unreadable, too large, not REGEDIT4, damaged
// lines, or UTF-8 characters that Windows-1252 lacks) is left alone until the
// next Save, which first keeps it as "<file>.bad" (or
// "<file>.bad.1", ".bad.2", ... when that name is taken), so that nothing the
// program could not read is lost.
class RegistryFile {
 public:
  static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

  // The file named by the environment variable LUMO_REGISTRY, else
  // "$XDG_CONFIG_HOME/lumo-config/registry.reg" (~/.config/... by default).
  static std::string DefaultPath();

  explicit RegistryFile(std::string path = DefaultPath());

  const std::string& FilePath() const { return path_; }
  RegistryStore& Store() { return store_; }
  const RegistryStore& Store() const { return store_; }

  // Replaces the store's content with what the file holds.
  RegistryLoadResult Load();
  const RegistryLoadResult& LastLoad() const { return lastLoad_; }

  // Writes the store atomically. false, with the file untouched, when the
  // write fails or the backup of an unsound file cannot be made.
  bool Save();
  // The backup the last Save made; empty when it made none.
  const std::string& BackupPath() const { return backupPath_; }
  int LastError() const { return lastError_; }

 private:
  bool KeepBackup();

  std::string path_;
  RegistryStore store_;
  RegistryLoadResult lastLoad_;
  bool backupPending_ = false;
  std::string backupPath_;
  int lastError_ = 0;
};

}  // namespace lumo
