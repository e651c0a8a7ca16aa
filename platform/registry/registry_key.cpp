/*
 * Holds the values of one key and finds them by name without regard to case. positions_ maps a
 * folded name to an index in values_; alive_ runs parallel to values_ and marks the holes that
 * deletions leave, which have no entry in positions_. Enumeration closes the holes first, so
 * ValueAt may move values although it is const. A pointer to a value should therefore not be kept
 * across an enumeration, insertion or deletion.
 */
#include "platform/registry/registry_key.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/registry/registry_names.h"

namespace lumo {

RegistryKey::RegistryKey(std::string rawPath) : rawPath_(std::move(rawPath)) {}

std::string RegistryKey::Path() const {
  return ToUtf8(rawPath_, CodePage::Cp1252);
}

void RegistryKey::Compact() const {
  if (deleted_ == 0) return;
  std::vector<RegistryValue> kept;
  kept.reserve(ValueCount());
  positions_.clear();
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (!alive_[i]) continue;
    // The position is recorded before the move below takes the name away. With b deleted from a,
    // b, c, the value c goes from index 2 to 1.
    positions_[FoldRegistryName(values_[i].name)] = kept.size();
    kept.push_back(std::move(values_[i]));
  }
  values_ = std::move(kept);
  alive_.assign(values_.size(), true);
  deleted_ = 0;
}

const RegistryValue* RegistryKey::ValueAt(std::size_t index) const {
  Compact();
  return index < values_.size() ? &values_[index] : nullptr;
}

std::size_t RegistryKey::MaxNameLength() const {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (alive_[i]) longest = std::max(longest, values_[i].name.size());
  }
  return longest;
}

std::size_t RegistryKey::MaxDataLength() const {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (alive_[i]) longest = std::max(longest, values_[i].data.size());
  }
  return longest;
}

const RegistryValue* RegistryKey::Find(std::string_view nameUtf8) const {
  return FindRaw(FromUtf8(nameUtf8, CodePage::Cp1252));
}

const RegistryValue* RegistryKey::FindRaw(std::string_view rawName) const {
  auto it = positions_.find(FoldRegistryName(rawName));
  return it == positions_.end() ? nullptr : &values_[it->second];
}

bool RegistryKey::Set(RegistryValue value) {
  return Put(std::move(value), false);
}

bool RegistryKey::SetRespelled(RegistryValue value) {
  return Put(std::move(value), true);
}

bool RegistryKey::Put(RegistryValue value, bool respell) {
  if (!IsStorableRegistryName(value.name)) return false;
  std::string folded = FoldRegistryName(value.name);
  auto it = positions_.find(folded);
  if (it != positions_.end()) {
    RegistryValue& existing = values_[it->second];
    // Both spellings fold to the same name, so positions_ stays right when the name changes here.
    if (respell) existing.name = std::move(value.name);
    existing.type = value.type;
    existing.data = std::move(value.data);
    return true;
  }
  positions_.emplace(std::move(folded), values_.size());
  values_.push_back(std::move(value));
  alive_.push_back(true);
  return true;
}

bool RegistryKey::SetString(std::string_view nameUtf8, std::string_view textUtf8) {
  return Set(RegistryValue::String(nameUtf8, textUtf8));
}

bool RegistryKey::SetDword(std::string_view nameUtf8, std::uint32_t value) {
  return Set(RegistryValue::Dword(nameUtf8, value));
}

bool RegistryKey::SetBinary(std::string_view nameUtf8, std::vector<std::uint8_t> bytes) {
  return Set(RegistryValue::Binary(nameUtf8, std::move(bytes)));
}

bool RegistryKey::Delete(std::string_view nameUtf8) {
  return DeleteRaw(FromUtf8(nameUtf8, CodePage::Cp1252));
}

bool RegistryKey::DeleteRaw(std::string_view rawName) {
  auto it = positions_.find(FoldRegistryName(rawName));
  if (it == positions_.end()) return false;
  std::size_t index = it->second;
  positions_.erase(it);
  alive_[index] = false;
  // The slot is emptied but not reused: setting the same name again appends the value at the end.
  values_[index] = RegistryValue{};
  ++deleted_;
  // Up to 16 holes wait for the next enumeration. Of 40 slots, 17 deletions are not yet more than
  // half; the 21st brings on the compaction.
  if (deleted_ > 16 && deleted_ > values_.size() / 2) Compact();
  return true;
}

}  // namespace lumo
