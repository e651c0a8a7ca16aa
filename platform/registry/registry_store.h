#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_key.h"

namespace lumo {

// The registry as the program sees it: keys with full paths that begin with a
// root (HKEY_USERS, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
// HKEY_CURRENT_CONFIG, HKEY_DYN_DATA), each holding typed values. Keys keep the
// order of their creation. A REGEDIT4 file (Regedit4Reader, Regedit4Writer) and
// RegistryFile bring it to disk.
//
// Paths given to the lookups are UTF-8 (Raw: Windows-1252 bytes as stored) and
// match without regard to case; a trailing or doubled backslash is ignored.
// Only keys that were created exist: the parents of a key are not implied.
class RegistryStore {
 public:
  RegistryStore();
  ~RegistryStore();
  RegistryStore(RegistryStore&&) noexcept;
  RegistryStore& operator=(RegistryStore&&) noexcept;

  RegistryKey* FindKey(std::string_view pathUtf8);
  const RegistryKey* FindKey(std::string_view pathUtf8) const;
  // Opens the key or creates it. nullptr for a path without a known root or
  // with a line break or zero byte (a REGEDIT4 file could not hold it).
  RegistryKey* CreateKey(std::string_view pathUtf8);
  // Deletes the key and all keys below it; false when none of them existed.
  bool DeleteKey(std::string_view pathUtf8);
  // Names of the keys directly below the path (also of deeper keys whose
  // intermediate key was never created), sorted without regard to case.
  std::vector<std::string> SubKeyNames(std::string_view pathUtf8) const;

  std::size_t KeyCount() const { return keys_.size() - deleted_; }
  // Keys in order of creation; nullptr past the last one.
  const RegistryKey* KeyAt(std::size_t index) const;
  void Clear();

  RegistryKey* FindKeyRaw(std::string_view rawPath);
  const RegistryKey* FindKeyRaw(std::string_view rawPath) const;
  RegistryKey* CreateKeyRaw(std::string_view rawPath);
  bool DeleteKeyRaw(std::string_view rawPath);

  // The canonical form of a raw path: root in upper case, single backslashes,
  // no trailing backslash. nullopt when the path is not valid (see CreateKey).
  static std::optional<std::string> NormalizeRawPath(std::string_view rawPath);

 private:
  void Compact() const;

  mutable std::vector<std::unique_ptr<RegistryKey>> keys_;  // nullptr: deleted
  mutable std::map<std::string, std::size_t> positions_;    // folded path -> index
  mutable std::size_t deleted_ = 0;
};

}  // namespace lumo
