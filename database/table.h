#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/context.h"
#include "database/field.h"
#include "database/index.h"
#include "database/result_codes.h"
#include "database/tag.h"
#include "platform/code_page.h"
#include "platform/xbase/dbf_field.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/tag_definition.h"

namespace lumo::db {

using FieldInfo = xbase::DbfField;  // name, type, width, decimals
using TagInfo = xbase::TagDefinition;

// An open dBASE table with its record buffer, its fields and its production
// index. Positioning (Top, Skip, Go, Seek) follows the selected tag, or the
// record order when none is selected, and loads the record into the buffer;
// the fields read and write the buffer; Append and WriteLow store it.
// Calls that fail return an error code (result_codes.h) and leave it in the
// context. Records count from 1. Positioning holds no locks. Not thread-safe.
class Table {
 public:
  // Opens an existing table with the context's access mode (kErrorOpen when
  // there is no such file or it has 0 bytes; a file that is not a table is
  // left untouched).
  static std::unique_ptr<Table> Open(Context& context, const std::string& path);
  // Creates a new table (language driver: code page 850) without index.
  // Never replaces an existing file, except one of 0 bytes.
  static std::unique_ptr<Table> Create(Context& context, const std::string& path,
                                       const std::vector<FieldInfo>& fields);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Stores the index and closes the file. After a failure the table stays open.
  int Close();

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return file_ && file_->ReadOnly(); }
  // The code page of the table's text, from its language driver byte: 1252
  // for the Windows drivers, otherwise (0x02 and unmarked tables) 850.
  CodePage TextCodePage() const;

  // The field of that name (ASCII case ignored), or nullptr.
  Field* FindField(std::string_view name);
  const std::vector<Field>& Fields() const { return fields_; }

  // Builds the production index with one tag anew, replacing an open one.
  Index* CreateIndex(const TagInfo& tag);
  // Opens the production index: kErrorOpen when there is none (or when the
  // index file's name belongs to a file of another format). An index that no
  // longer matches the table (written by another program, or not saved after
  // the last changes) is built again from its tag definition.
  Index* OpenIndex();
  int CloseIndex();
  Index* OpenedIndex() { return index_.get(); }
  // nullptr selects the record order.
  void SelectTag(Tag* tag);
  Tag* SelectedTag() { return selected_; }

  int Top();
  // kEof after the last record, kBof before the first.
  int Skip(long count = 1);
  int Go(long recno);
  // Seeks the first key (of the selected tag) that begins with the text:
  // kOk when one does, kAfter on the next greater key, kEof past the last.
  int Seek(std::string_view text);
  // The current record number; RecCount() + 1 past the last record, 0 before
  // the first positioning.
  long RecNo() const { return static_cast<long>(recno_); }
  long RecCount() const { return file_ ? static_cast<long>(file_->RecordCount()) : 0; }
  bool Eof() const { return file_ && recno_ > file_->RecordCount(); }

  // A place to come back to after other work has moved the table.
  struct Bookmark {
    std::uint32_t recno = 0;
    bool eof = false;
  };
  Bookmark GetBookmark() const { return {recno_, Eof()}; }
  // Goes back to the record (reloading it), past the end, or unpositioned.
  int GoBookmark(const Bookmark& bookmark);

  bool Deleted() const { return buffer_[0] == '*'; }
  int Delete();
  int Recall();
  // Removes the records marked deleted and rebuilds the index; the table is
  // then unpositioned (call Top).
  int Pack();

  // Blanks the record buffer for a new record.
  int AppendStart();
  // Stores the buffer as a new record and goes to it; kUnique (nothing
  // stored) when a unique tag holds its key already.
  int Append();
  // Stores the buffer over record recno, with the same kUnique refusal.
  int WriteLow(long recno);
  // Every change is in the file when its call returns; nothing is pending.
  int Flush();

  std::span<std::uint8_t> Record() { return buffer_; }
  std::size_t RecWidth() const { return buffer_.size(); }

 private:
  Table(Context& context, std::unique_ptr<xbase::DbfFile> file);
  int Fail(int code) { return context_.Fail(code); }
  int FileError(xbase::DbfFile::Status status);
  int Load(std::uint32_t recno);
  // Loads the record of an entry of the selected tag and stands on it; past
  // the last entry the table goes to the end (kEof).
  int LoadTagEntry(xbase::KeyIndex::Iterator it);
  void MoveToEof();
  int Step(bool forward);
  xbase::KeyIndex::Iterator TagPosition(bool* exact);
  std::optional<std::string> StoredKey(const Tag& tag, std::uint32_t recno);
  std::unique_ptr<Tag> MakeTag(const TagInfo& info);
  bool ReadAllKeys(const Tag& tag, std::vector<std::uint8_t>& keys, std::uint64_t* checksum);
  void BuildTag(Tag& tag, const std::vector<std::uint8_t>& keys, std::uint64_t checksum);
  bool BuildTag(Tag& tag);
  bool IndexStorable(const std::string& indexPath) const;

  Context& context_;
  std::string path_;
  std::unique_ptr<xbase::DbfFile> file_;
  std::vector<std::uint8_t> buffer_;
  std::vector<Field> fields_;
  std::unique_ptr<Index> index_;
  Tag* selected_ = nullptr;
  std::uint32_t recno_ = 0;
  // Position in the selected tag, valid until the table or the position changes.
  xbase::KeyIndex::Iterator tagPosition_;
  bool tagPositionValid_ = false;
};

}  // namespace lumo::db
