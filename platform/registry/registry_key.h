#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/registry_value.h"

namespace lumo {

// One key of the registry store with its values in the order they were first
// set (for a loaded file: the file's order). Names given to the lookups are
// UTF-8 unless the function says Raw (Windows-1252 bytes as stored); they
// match without regard to case.
class RegistryKey {
 public:
  explicit RegistryKey(std::string rawPath);

  // The full path with its root, "HKEY_USERS\..." (Windows-1252 / UTF-8).
  const std::string& RawPath() const { return rawPath_; }
  std::string Path() const;

  std::size_t ValueCount() const { return values_.size() - deleted_; }
  // Enumeration by index from 0; nullptr past the last value.
  const RegistryValue* ValueAt(std::size_t index) const;
  // Longest value name and longest data, in bytes.
  std::size_t MaxNameLength() const;
  std::size_t MaxDataLength() const;

  const RegistryValue* Find(std::string_view nameUtf8) const;
  const RegistryValue* FindRaw(std::string_view rawName) const;

  // Replaces a value of the same name in its place (keeping the spelling of the
  // name found there) or appends it. false for a name that a REGEDIT4 file
  // cannot hold (a line break or a zero byte); nothing is changed then.
  bool Set(RegistryValue value);
  // Like Set, but a value found under another spelling of the name takes the
  // given spelling, in its place: for readers that match names with case.
  bool SetRespelled(RegistryValue value);
  bool SetString(std::string_view nameUtf8, std::string_view textUtf8);
  bool SetDword(std::string_view nameUtf8, std::uint32_t value);
  bool SetBinary(std::string_view nameUtf8, std::vector<std::uint8_t> bytes);

  // false when there was no such value.
  bool Delete(std::string_view nameUtf8);
  bool DeleteRaw(std::string_view rawName);

 private:
  // Deleted values leave a hole until the next enumeration, so that a long run
  // of deletions does not cost a move of every later value each.
  void Compact() const;
  bool Put(RegistryValue value, bool respell);

  std::string rawPath_;
  mutable std::vector<RegistryValue> values_;
  mutable std::vector<bool> alive_;
  mutable std::unordered_map<std::string, std::size_t> positions_;  // folded name -> index
  mutable std::size_t deleted_ = 0;
};

}  // namespace lumo
