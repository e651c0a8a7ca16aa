#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/tag_definition.h"

namespace lumo::xbase {

// Our production index file, kept beside its table under the table's name
// with the extension ".lumoidx" (an extension no other xBase tool uses):
//   0      8  magic "LUMOIDX1"
//   8      8  u64 size of the table file when the index was written
//   16     4  u32 record count of the table
//   20     8  u64 checksum of the keys (sum of KeyIndex::EntryHash)
//   28    11  tag name, zero-padded
//   39    11  key field name, zero-padded
//   50     1  unique code: 20 unique, 0 duplicates allowed
//   51     1  0 (ascending)
//   52     2  u16 filter length F, then F bytes of filter text
//   54+F   4  u32 entry count E, then E u32 record numbers in key order
//   end-8  8  u64 FNV-1a checksum of every byte before it
// The keys themselves are not stored: they are read from the table, whose
// size, count and key checksum tell whether the index still belongs to it.
// All numbers are little-endian.
class IndexFile {
 public:
  enum class Status {
    kAbsent,   // no file of that name
    kOurs,     // our format, read successfully
    kDamaged,  // our magic, but the rest does not check out (ours to replace)
    kForeign,  // some other file: never written over
  };

  struct Contents {
    std::uint64_t tableSize = 0;
    std::uint32_t recordCount = 0;
    std::uint64_t keyChecksum = 0;
    TagDefinition tag;
    std::vector<std::uint32_t> order;
  };

  static constexpr std::uint8_t kUniqueCode = 20;

  // "dir/Name.dbf" (any case of ".dbf") gives "dir/Name.lumoidx"; another
  // name gets ".lumoidx" appended.
  static std::string PathFor(const std::string& tablePath);

  // Whose file the name holds, from its first bytes: kAbsent, kForeign, or
  // kOurs for a file with our magic (whether or not the rest checks out).
  static Status Identify(const std::string& path);
  // Reads and checks the whole file. A file of ours larger than an index of
  // maxEntries record numbers can be is kDamaged without being read; a file
  // of another kind is kForeign after its first bytes.
  static Status Read(const std::string& path, Contents* contents,
                     std::uint32_t maxEntries = UINT32_MAX);
  // Writes (through a temporary file and a rename) unless a file of another
  // format, or one the user may not write, has that name. Returns false when
  // nothing was written.
  static bool Write(const std::string& path, const Contents& contents);

  static std::vector<std::uint8_t> Encode(const Contents& contents);
  static Status Decode(const std::vector<std::uint8_t>& bytes, Contents* contents);
};

}  // namespace lumo::xbase
