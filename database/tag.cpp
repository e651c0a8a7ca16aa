/*
 * Cuts a record's key out of its bytes and keeps a running sum of entry hashes.
 */
#include "database/tag.h"

#include "database/result_codes.h"

namespace lumo::db {

// keys_ is built from the members, so definition_ and keyField_ must stay declared before it.
Tag::Tag(xbase::TagDefinition definition, xbase::DbfField keyField)
    : definition_(std::move(definition)),
      keyField_(std::move(keyField)),
      keys_(keyField_.width, definition_.unique) {}

int Tag::Unique() const {
  return definition_.unique ? kUnique : 0;
}

std::string_view Tag::KeyOf(const std::uint8_t* record) const {
  return std::string_view(reinterpret_cast<const char*>(record) + keyField_.offset,
                          keyField_.width);
}

void Tag::AddToChecksum(std::uint32_t recno, std::string_view key) {
  // An unsigned sum that wraps, so the order of records does not matter.
  checksum_ += xbase::KeyIndex::EntryHash(recno, key);
}

// Cancels an earlier addition only with the same recno and the old key.
void Tag::RemoveFromChecksum(std::uint32_t recno, std::string_view key) {
  checksum_ -= xbase::KeyIndex::EntryHash(recno, key);
}

}  // namespace lumo::db
