/*
 * Holds a table's single tag and writes it to the index file as a list of record numbers in key
 * order. The keys are not stored; Table::OpenIndex reads them from the table again and compares
 * size, count and checksum with those saved here.
 */
#include "database/index.h"

#include <strings.h>

#include "platform/xbase/dbf_file.h"
#include "platform/xbase/index_file.h"

namespace lumo::db {

Index::Index(std::string path, bool stored, std::unique_ptr<Tag> tag)
    : path_(std::move(path)), stored_(stored), tag_(std::move(tag)) {}

// Lengths are compared first, as strncasecmp looks only at the given number of characters.
Tag* Index::FindTag(std::string_view name) {
  const std::string& own = tag_->Name();
  if (own.size() != name.size()) return nullptr;
  return ::strncasecmp(own.data(), name.data(), name.size()) == 0 ? tag_.get() : nullptr;
}

bool Index::Save(const xbase::DbfFile& table) {
  // An index kept in memory only counts as saved.
  if (!stored_ || !changed_) return true;
  xbase::IndexFile::Contents contents;
  contents.tableSize = table.FileSize();
  contents.recordCount = table.RecordCount();
  contents.keyChecksum = tag_->Checksum();
  contents.tag = tag_->Definition();
  contents.order.reserve(tag_->Keys().Size());
  for (auto it = tag_->Keys().Begin(); it != tag_->Keys().End(); ++it) {
    contents.order.push_back(it.Recno());
  }
  if (!xbase::IndexFile::Write(path_, contents)) return false;
  // Cleared only after a successful write, so a later Save tries again.
  changed_ = false;
  return true;
}

}  // namespace lumo::db
