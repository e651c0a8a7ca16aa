#include "platform/xbase/key_index.h"

#include <algorithm>

namespace lumo::xbase {

namespace {

bool SameKey(const KeyIndex::Entry& a, const KeyIndex::Entry& b) {
  return a.key == b.key;
}

}  // namespace

void KeyIndex::Build(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), EntryLess());
  if (unique_) {
    entries.erase(std::unique(entries.begin(), entries.end(), SameKey), entries.end());
  }
  entries_.clear();
  for (Entry& e : entries) entries_.emplace_hint(entries_.end(), std::move(e));
}

bool KeyIndex::Adopt(std::vector<Entry> sorted) {
  entries_.clear();
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const Entry& a = sorted[i - 1];
    const Entry& b = sorted[i];
    if (!EntryLess()(a, b) || (unique_ && a.key == b.key)) return false;
  }
  for (Entry& e : sorted) entries_.emplace_hint(entries_.end(), std::move(e));
  return true;
}

bool KeyIndex::HasKey(std::string_view key) const {
  auto it = entries_.lower_bound(Entry{std::string(key), 0});
  return it != entries_.end() && it->key == key;
}

bool KeyIndex::Insert(std::string key, std::uint32_t recno) {
  if (unique_ && HasKey(key)) return false;
  entries_.insert(Entry{std::move(key), recno});
  return true;
}

void KeyIndex::Erase(const std::string& key, std::uint32_t recno) {
  auto it = Find(key, recno);
  if (it != entries_.end()) entries_.erase(it);
}

KeyIndex::Iterator KeyIndex::Find(const std::string& key, std::uint32_t recno) const {
  return entries_.find(Entry{key, recno});
}

KeyIndex::Iterator KeyIndex::LowerBound(const std::string& key, std::uint32_t recno) const {
  return entries_.lower_bound(Entry{key, recno});
}

std::uint64_t KeyIndex::EntryHash(std::uint32_t recno, std::string_view key) {
  // FNV-1a over the key, mixed with the record number by a splitmix64 finaliser.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= static_cast<std::uint64_t>(recno) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

}  // namespace lumo::xbase
