/*
 * Opens a table of a known schema and repairs what can be repaired: a missing file is created, a
 * missing or unfitting index rebuilt. Creating and rebuilding happen under an exclusive open that
 * is closed again before the shared open whose table the caller gets. Context carries the access
 * mode into these opens and the error code out of them, and that code decides between repair and
 * giving up.
 */
#include "database/indexed_table.h"

#include <strings.h>

namespace lumo::db {

namespace {

// The index goes first because saving it needs the table's file still open.
void CloseAll(std::unique_ptr<Table>& table) {
  if (!table) return;
  table->CloseIndex();
  table->Close();
  table.reset();
}

// The mode is put back at once, so a later open through the same context does not become exclusive
// by accident.
std::unique_ptr<Table> OpenWithMode(Context& context, const std::string& path, int mode) {
  context.SetAccessMode(mode);
  std::unique_ptr<Table> table = Table::Open(context, path);
  context.SetAccessMode(Context::kAccessShared);
  return table;
}

bool CreateTable(Context& context, const std::string& path, const IndexedTableSchema& schema) {
  context.SetAccessMode(Context::kAccessExclusive);
  std::unique_ptr<Table> table = Table::Create(context, path, schema.fields);
  context.SetAccessMode(Context::kAccessShared);
  const bool created = table && table->CreateIndex(schema.tag) != nullptr;
  CloseAll(table);
  return created;
}

// Tag::Unique is compared with the code kUnique, not with a bool. A null tag never fits.
bool TagFits(Tag* tag, const TagInfo& wanted) {
  return tag != nullptr && tag->Unique() == (wanted.unique ? kUnique : 0) &&
         tag->Filter().empty() &&
         ::strcasecmp(tag->Expression().c_str(), wanted.keyField.c_str()) == 0;
}

// Builds the index with the table taken exclusively; then the table is opened
// again with the shared mode, and its index with it.
std::unique_ptr<Table> RebuildIndex(Context& context, std::unique_ptr<Table> table,
                                    const std::string& path, const IndexedTableSchema& schema) {
  // Our own shared hold on the file has to go before it can be taken exclusively. The caller's
  // table is gone even when the rebuild fails.
  CloseAll(table);
  table = OpenWithMode(context, path, Context::kAccessExclusive);
  const bool built = table && table->CreateIndex(schema.tag) != nullptr;
  CloseAll(table);
  if (!built) return nullptr;
  table = OpenWithMode(context, path, Context::kAccessShared);
  if (!table) return nullptr;
  if (table->OpenIndex() == nullptr) {
    // No index file could be kept: the index lives in memory.
    context.SetErrorCode(0);
    if (table->CreateIndex(schema.tag) == nullptr) return nullptr;
  }
  return table;
}

std::unique_ptr<Table> Open(Context& context, const std::string& path,
                            const IndexedTableSchema& schema) {
  std::unique_ptr<Table> table = OpenWithMode(context, path, Context::kAccessShared);
  if (!table) {
    const int error = context.ErrorCode();
    context.SetErrorCode(0);
    // Only "not found" leads to creation; a locked, unreadable or foreign file is left alone.
    if (error != kErrorOpen || !CreateTable(context, path, schema)) return nullptr;
    table = OpenWithMode(context, path, Context::kAccessShared);
    if (!table) return nullptr;
  }
  // Checked before any index work, so a table of another kind gets no index file from us.
  if (table->FindField(schema.requiredField) == nullptr) {
    CloseAll(table);
    return nullptr;
  }
  if (table->OpenIndex() == nullptr) {
    // kErrorOpen means no usable index, which a rebuild cures; another code, such as a failed read
    // of the table, ends the open.
    if (context.ErrorCode() != kErrorOpen) {
      CloseAll(table);
      return nullptr;
    }
    context.SetErrorCode(0);
    table = RebuildIndex(context, std::move(table), path, schema);
    if (!table) return nullptr;
  }
  Tag* tag = table->OpenedIndex()->FindTag(schema.tag.name);
  if (!TagFits(tag, schema.tag)) {
    table = RebuildIndex(context, std::move(table), path, schema);
    if (!table) return nullptr;
    // The rebuild replaced the table and its index, so the old tag pointer is dead and must be
    // fetched again. One rebuild is tried here; a tag that still does not fit ends the open.
    tag = table->OpenedIndex()->FindTag(schema.tag.name);
    if (!TagFits(tag, schema.tag)) {
      CloseAll(table);
      return nullptr;
    }
  }
  table->SelectTag(tag);
  return table;
}

}  // namespace

std::unique_ptr<Table> OpenIndexedTable(Context& context, const std::string& path,
                                        const IndexedTableSchema& schema) {
  std::unique_ptr<Table> table = Open(context, path, schema);
  context.SetErrorCode(0);
  context.SetAccessMode(Context::kAccessShared);
  return table;
}

}  // namespace lumo::db
