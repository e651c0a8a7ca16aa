#pragma once

namespace lumo::db {

// Results of positioning and storing, returned by the calls.
inline constexpr int kOk = 0;
inline constexpr int kBof = 1;      // skip backwards from the first record
inline constexpr int kAfter = 2;    // seek: no key begins with the text; on the next key
inline constexpr int kEof = 3;      // top of an empty table; skip or seek past the last key
inline constexpr int kUnique = 20;  // a unique tag holds the key already: nothing stored.
                                    // Also a tag's unique code.

// Error codes: returned by the failing call and kept in the context until reset.
inline constexpr int kErrorOpen = 70;        // no such table, or the table has no index
inline constexpr int kErrorFormat = 71;      // the file is not a dBASE table
inline constexpr int kErrorAccess = 72;      // the file exists but cannot be opened (or is locked)
inline constexpr int kErrorCreate = 73;      // a table cannot be created (also: the name exists)
inline constexpr int kErrorRead = 74;        // reading the file failed
inline constexpr int kErrorWrite = 75;       // writing the file failed
inline constexpr int kErrorReadOnly = 76;    // the table is read-only
inline constexpr int kErrorRecord = 77;      // no record of that number, or not on a record
inline constexpr int kErrorDefinition = 78;  // invalid field or tag definition
inline constexpr int kErrorNoTag = 79;       // seek without a selected tag
inline constexpr int kErrorClosed = 80;      // the table was closed

}  // namespace lumo::db
