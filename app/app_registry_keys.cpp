/*
 * Looks up the program's keys in several registry files and returns one merged copy, so callers
 * never hold a key of the files themselves. The public lookups build a full path and pass it to
 * Open, which layers the user's store over the system files when the root is the machine's. System
 * files are loaded anew on each such lookup, while the user's store is the one given at
 * construction and must outlive this object.
 */
#include "app/app_registry_keys.h"

#include <cstdlib>
#include <sstream>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/registry_value.h"

namespace lumo {

namespace {

constexpr std::size_t kMaxValueName = 100;
constexpr const char* kSystemFile = "/lumo-config/registry.reg";

// Sets every value of the key into the merged key, in its order.
void MergeInto(RegistryKey& merged, const RegistryKey& key) {
  for (std::size_t i = 0;; ++i) {
    const RegistryValue* value = key.ValueAt(i);
    if (!value) break;
    merged.Set(*value);
  }
}

// A UTF-8 text cut to at most n characters.
std::string FirstCharacters(const std::string& text, std::size_t n) {
  // Only bytes that begin a character are counted, and the text ends before the one numbered n +
  // 1. With n = 2, "aäb" is cut at byte 3, where "b" begins, and gives "aä"; no character is
  // split.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == n) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

AppRegistryKeys::AppRegistryKeys(const RegistryStore& userStore,
                                 std::vector<std::string> systemFiles)
    : userStore_(userStore), systemFiles_(std::move(systemFiles)) {}

std::string AppRegistryKeys::AppKeyPath(std::string_view root) {
  return std::string(root) + "\\Software\\" + std::string(kCompany) + "\\" + std::string(kProfile);
}

std::vector<std::string> AppRegistryKeys::SystemFiles() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  // An empty variable counts as unset. A list with only relative folders does not fall back to
  // /etc/xdg and gives no files.
  std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::vector<std::string> files;
  std::stringstream folders(list);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // Relative folders are ignored, as the base directory rules say.
    if (!folder.empty() && folder.front() == '/') files.push_back(folder + kSystemFile);
  }
  return files;
}

std::optional<RegistryKey> AppRegistryKeys::Open(const std::string& path, bool machineWide) const {
  std::optional<RegistryKey> merged;
  if (machineWide) {
    // The weakest file first: each later one overrides it.
    for (auto file = systemFiles_.rbegin(); file != systemFiles_.rend(); ++file) {
      RegistryFile system(*file);
      // A file that did not load soundly is passed over, except a damaged one, whose store is
      // still searched for the key.
      if (!system.Load().Sound() && system.LastLoad().status != RegistryFileStatus::kDamaged)
        continue;
      if (const RegistryKey* key = system.Store().FindKey(path)) {
        // The first file that has the key creates the result, so a key without values is still
        // returned, as distinct from no key.
        if (!merged) merged.emplace(key->RawPath());
        MergeInto(*merged, *key);
      }
    }
  }
  if (const RegistryKey* key = userStore_.FindKey(path)) {
    if (!merged) merged.emplace(key->RawPath());
    MergeInto(*merged, *key);
  }
  return merged;
}

std::optional<RegistryKey> AppRegistryKeys::OpenAppKey(std::string_view root) const {
  // The root is compared exactly: another spelling of it reads the user's store alone.
  return Open(AppKeyPath(root), root == kLocalMachine);
}

std::optional<RegistryKey> AppRegistryKeys::OpenAppSubKey(std::string_view root,
                                                          std::string_view subKey) const {
  return Open(AppKeyPath(root) + "\\" + std::string(subKey), root == kLocalMachine);
}

std::vector<std::string> AppRegistryKeys::StringValueNames(std::string_view root,
                                                           std::string_view subKey) const {
  std::vector<std::string> names;
  std::optional<RegistryKey> key = OpenAppSubKey(root, subKey);
  if (!key) return names;
  for (std::size_t i = 0;; ++i) {
    const RegistryValue* value = key->ValueAt(i);
    if (!value) break;
    if (value->type == kRegSz) names.push_back(FirstCharacters(value->NameUtf8(), kMaxValueName));
  }
  return names;
}

}  // namespace lumo
