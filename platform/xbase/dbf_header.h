#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/dbf_field.h"

namespace lumo::xbase {

// The header of a dBASE III+/IV table file:
//   0     version (0x03: no memo file)
//   1-3   date of the last update: year - 1900, month, day
//   4-7   u32 record count
//   8-9   u16 header length (32 + 32 x fields + 1)
//   10-11 u16 record length (1 + field widths)
//   28    production .mdx flag (0 here: our index is not an .mdx)
//   29    language driver (0x02: code page 850)
// then one 32-byte descriptor per field (0-10 name, 11 type, 16 width,
// 17 decimals, 31 .mdx tag flag) and the terminator 0x0D.
class DbfHeader {
 public:
  static constexpr std::size_t kPrologueSize = 32;
  static constexpr std::size_t kDescriptorSize = 32;
  static constexpr std::uint8_t kTerminator = 0x0D;
  static constexpr std::uint8_t kEndMark = 0x1A;
  static constexpr std::uint8_t kVersionNoMemo = 0x03;
  static constexpr std::uint8_t kLanguageCp850 = 0x02;
  static constexpr std::size_t kMaxFields = 255;
  static constexpr std::size_t kCountOffset = 4;
  static constexpr std::size_t kProductionIndexOffset = 28;
  static constexpr std::size_t kTagFlagOffset = 31;  // in a field descriptor

  // Parses the bytes at the start of a file (at least the header length).
  // Returns nothing for anything that is not a dBASE III+/IV header whose
  // descriptors describe its record length.
  static std::optional<DbfHeader> Parse(std::span<const std::uint8_t> bytes);

  // A header for a new table: offsets and lengths computed from the fields.
  // Returns nothing for an invalid field list (no fields, too many, a bad
  // name or a zero width).
  static std::optional<DbfHeader> ForFields(std::vector<DbfField> fields,
                                            std::uint8_t languageDriver);

  std::vector<std::uint8_t> Encode() const;
  // Bytes 1..7: the update date and the record count, written on every append.
  static void EncodeDateAndCount(std::uint8_t* out7, int year, int month, int day,
                                 std::uint32_t count);
  // Clears the production .mdx flag and the field descriptors' tag flags in
  // the encoded header: another program must not trust an .mdx index that
  // was not updated with the records.
  void ClearIndexMarks(std::span<std::uint8_t> encoded) const;

  std::uint8_t version = kVersionNoMemo;
  int updateYear = 0;  // full year
  int updateMonth = 1;
  int updateDay = 1;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t languageDriver = kLanguageCp850;
  // Another program's table says it has a production .mdx index (byte 28, or
  // a field's tag flag).
  bool indexMarked = false;
  std::vector<DbfField> fields;
};

// True for a field name a dBASE table can hold: 1 to 10 printable ASCII
// characters without blanks.
bool IsValidFieldName(const std::string& name);

}  // namespace lumo::xbase
