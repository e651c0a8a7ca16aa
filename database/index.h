#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "database/tag.h"

namespace lumo::xbase {
class DbfFile;
}

namespace lumo::db {

// The production index of a table: one tag, kept in memory while the table
// is open and stored in our index file beside the table (see
// xbase::IndexFile) when it is closed. When a file of another format holds
// the index file's name, or the table is read-only, the index lives in
// memory only and is built again on every open.
class Index {
 public:
  Index(std::string path, bool stored, std::unique_ptr<Tag> tag);

  // The tag of that name (ASCII case ignored), or nullptr.
  Tag* FindTag(std::string_view name);
  Tag& OnlyTag() { return *tag_; }

  const std::string& Path() const { return path_; }
  // False when the index cannot be kept in a file of its own.
  bool Stored() const { return stored_; }
  void MarkChanged() { changed_ = true; }
  // Writes the index file when it changed since it was read or written.
  // Returns false when that failed (the next open then builds it again).
  bool Save(const xbase::DbfFile& table);

 private:
  std::string path_;
  bool stored_;
  bool changed_ = false;
  std::unique_ptr<Tag> tag_;
};

}  // namespace lumo::db
