#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/context.h"
#include "database/table.h"

namespace lumo::db {

// A table of a fixed schema with one index tag, as the address and charge
// tables keep them.
struct IndexedTableSchema {
  std::vector<FieldInfo> fields;  // used when the table is created
  TagInfo tag;                    // the tag the index must hold
  std::string requiredField;      // without it the file is not this table
};

// Opens the table with the shared access mode and returns it with its index
// open and the tag selected; nullptr when that fails. The error code is reset
// in every case.
//  - A missing file is created (taken exclusively) with the schema's fields
//    and tag, as is one of 0 bytes; a file that exists but does not open is
//    never replaced.
//  - A table without the required field does not open.
//  - A missing index, or one whose tag is absent, filtered, on another field
//    or of the other uniqueness, is built anew with the table taken
//    exclusively, then both are opened again. When no index file can be kept
//    (a read-only table, or a file of another format under the index's name)
//    the index is built in memory.
std::unique_ptr<Table> OpenIndexedTable(Context& context, const std::string& path,
                                        const IndexedTableSchema& schema);

}  // namespace lumo::db
