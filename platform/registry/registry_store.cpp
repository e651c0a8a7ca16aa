/*
 * Holds the registry keys in order of creation and finds them by path without regard to case.
 * keys_ owns the keys, and the sorted map positions_ leads from a folded path to an index in
 * keys_. Paths are normalized before they are looked up or stored; FindKey, CreateKey and
 * DeleteKey convert from UTF-8 and pass on to the Raw functions. A deletion leaves a null entry in
 * keys_ until Compact closes the gaps. The key objects stay where they are meanwhile, so pointers
 * to the remaining keys keep their validity.
 */
#include "platform/registry/registry_store.h"

#include <array>
#include <set>

#include "platform/code_page.h"
#include "platform/registry/registry_names.h"

namespace lumo {

namespace {

constexpr std::array<std::string_view, 6> kRoots = {"HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER",
                                                    "HKEY_LOCAL_MACHINE",  "HKEY_USERS",
                                                    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

std::optional<std::string_view> CanonicalRoot(std::string_view name) {
  std::string folded = FoldRegistryName(name);
  for (std::string_view root : kRoots) {
    // The root comes back in the spelling of the table, so a path given with hkey_users is stored
    // with HKEY_USERS.
    if (FoldRegistryName(root) == folded) return root;
  }
  return std::nullopt;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

RegistryStore::RegistryStore() = default;
RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(RegistryStore&&) noexcept = default;
RegistryStore& RegistryStore::operator=(RegistryStore&&) noexcept = default;

std::optional<std::string> RegistryStore::NormalizeRawPath(std::string_view rawPath) {
  if (!IsStorableRegistryName(rawPath)) return std::nullopt;
  std::string normalized;
  std::size_t start = 0;
  bool first = true;
  while (start <= rawPath.size()) {
    std::size_t end = rawPath.find('\\', start);
    if (end == std::string_view::npos) end = rawPath.size();
    std::string_view part = rawPath.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (first) {
      auto root = CanonicalRoot(part);
      if (!root) return std::nullopt;
      normalized = *root;
      first = false;
    } else {
      normalized.push_back('\\');
      normalized.append(part);
    }
  }
  if (first) return std::nullopt;
  return normalized;
}

void RegistryStore::Compact() const {
  if (deleted_ == 0) return;
  std::vector<std::unique_ptr<RegistryKey>> kept;
  kept.reserve(KeyCount());
  for (auto& key : keys_) {
    if (key) kept.push_back(std::move(key));
  }
  keys_ = std::move(kept);
  positions_.clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    positions_.emplace(FoldRegistryName(keys_[i]->RawPath()), i);
  }
  deleted_ = 0;
}

const RegistryKey* RegistryStore::KeyAt(std::size_t index) const {
  Compact();
  return index < keys_.size() ? keys_[index].get() : nullptr;
}

void RegistryStore::Clear() {
  keys_.clear();
  positions_.clear();
  deleted_ = 0;
}

RegistryKey* RegistryStore::FindKeyRaw(std::string_view rawPath) {
  auto normalized = NormalizeRawPath(rawPath);
  if (!normalized) return nullptr;
  auto it = positions_.find(FoldRegistryName(*normalized));
  return it == positions_.end() ? nullptr : keys_[it->second].get();
}

const RegistryKey* RegistryStore::FindKeyRaw(std::string_view rawPath) const {
  return const_cast<RegistryStore*>(this)->FindKeyRaw(rawPath);
}

// An existing key is returned with its first spelling and its values. Parents are not created:
// HKEY_USERS\A\B can exist without HKEY_USERS\A.
RegistryKey* RegistryStore::CreateKeyRaw(std::string_view rawPath) {
  auto normalized = NormalizeRawPath(rawPath);
  if (!normalized) return nullptr;
  std::string folded = FoldRegistryName(*normalized);
  auto it = positions_.find(folded);
  if (it != positions_.end()) return keys_[it->second].get();
  positions_.emplace(std::move(folded), keys_.size());
  keys_.push_back(std::make_unique<RegistryKey>(std::move(*normalized)));
  return keys_.back().get();
}

bool RegistryStore::DeleteKeyRaw(std::string_view rawPath) {
  auto normalized = NormalizeRawPath(rawPath);
  if (!normalized) return false;
  std::string folded = FoldRegistryName(*normalized);
  bool any = false;
  auto remove = [&](std::map<std::string, std::size_t>::iterator it) {
    keys_[it->second].reset();
    ++deleted_;
    any = true;
    return positions_.erase(it);
  };
  // The key is removed apart from those below it, as they need not be neighbours in the map: lumo!
  // sorts between lumo and lumo\fonts.
  if (auto it = positions_.find(folded); it != positions_.end()) remove(it);
  // Keys below share the prefix "path\", so they are one range of the sorted map.
  std::string below = folded + '\\';
  // The backslash that ends the prefix keeps lumo2 from being deleted along with lumo. Erasing
  // invalidates the iterator, so the loop goes on from the one that remove returns.
  for (auto it = positions_.lower_bound(below);
       it != positions_.end() && StartsWith(it->first, below);) {
    it = remove(it);
  }
  // Done only after the loop, because Compact rebuilds positions_ and would invalidate the
  // iterator.
  if (deleted_ > 16 && deleted_ > keys_.size() / 2) Compact();
  // Also true when the path had no key of its own but keys below it were removed.
  return any;
}

RegistryKey* RegistryStore::FindKey(std::string_view pathUtf8) {
  return FindKeyRaw(FromUtf8(pathUtf8, CodePage::Cp1252));
}

const RegistryKey* RegistryStore::FindKey(std::string_view pathUtf8) const {
  return FindKeyRaw(FromUtf8(pathUtf8, CodePage::Cp1252));
}

RegistryKey* RegistryStore::CreateKey(std::string_view pathUtf8) {
  return CreateKeyRaw(FromUtf8(pathUtf8, CodePage::Cp1252));
}

bool RegistryStore::DeleteKey(std::string_view pathUtf8) {
  return DeleteKeyRaw(FromUtf8(pathUtf8, CodePage::Cp1252));
}

std::vector<std::string> RegistryStore::SubKeyNames(std::string_view pathUtf8) const {
  std::vector<std::string> names;
  auto normalized = NormalizeRawPath(FromUtf8(pathUtf8, CodePage::Cp1252));
  if (!normalized) return names;
  std::string below = FoldRegistryName(*normalized) + '\\';
  std::set<std::string> seen;
  for (auto it = positions_.lower_bound(below);
       it != positions_.end() && StartsWith(it->first, below); ++it) {
    std::size_t end = it->first.find('\\', below.size());
    std::string folded = it->first.substr(below.size(), end - below.size());
    // Equal names need not come in one run: the map's order is lumo, lumo!, lumo\fonts. Comparing
    // with the previous name alone would list lumo twice.
    if (!seen.insert(folded).second) continue;
    // The spelling comes from the key itself; folding keeps the byte length.
    const std::string& raw = keys_[it->second]->RawPath();
    names.push_back(ToUtf8(raw.substr(below.size(), folded.size()), CodePage::Cp1252));
  }
  return names;
}

}  // namespace lumo
