#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/dbf_field.h"
#include "platform/xbase/key_index.h"
#include "platform/xbase/tag_definition.h"

namespace lumo::db {

// One tag of a production index: its definition, its ordered keys and the
// checksum of every record's key (which tells whether a stored index still
// belongs to its table).
class Tag {
 public:
  Tag(xbase::TagDefinition definition, xbase::DbfField keyField);

  const std::string& Name() const { return definition_.name; }
  const std::string& Expression() const { return definition_.keyField; }
  const std::string& Filter() const { return definition_.filter; }
  // kUnique (20) for a unique tag, 0 when duplicates are allowed.
  int Unique() const;

  const xbase::TagDefinition& Definition() const { return definition_; }
  xbase::KeyIndex& Keys() { return keys_; }
  const xbase::KeyIndex& Keys() const { return keys_; }
  // The key bytes of a record (the key field at its full width), inside record.
  std::string_view KeyOf(const std::uint8_t* record) const;

  std::uint64_t Checksum() const { return checksum_; }
  void SetChecksum(std::uint64_t value) { checksum_ = value; }
  // Keeps the checksum up to date when a record's key changes.
  void AddToChecksum(std::uint32_t recno, std::string_view key);
  void RemoveFromChecksum(std::uint32_t recno, std::string_view key);

 private:
  xbase::TagDefinition definition_;
  xbase::DbfField keyField_;
  xbase::KeyIndex keys_;
  std::uint64_t checksum_ = 0;
};

}  // namespace lumo::db
