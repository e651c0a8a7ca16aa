/*
 * Turns the header bytes of a dBASE table into a DbfHeader and back. Parse reads the fixed 32-byte
 * part and then walks the descriptors up to the terminator, while ForFields computes the layout of
 * a new table from a field list; both place the fields from offset 1 and refuse the same bad
 * names, types and widths. Encode writes a header out in full. EncodeDateAndCount and
 * ClearIndexMarks instead change a few bytes in place and leave the rest as it stands.
 */
#include "platform/xbase/dbf_header.h"

#include <algorithm>

#include "platform/xbase/little_endian.h"

namespace lumo::xbase {

namespace {

constexpr std::size_t kNameLength = 11;  // 10 characters and a zero byte
constexpr std::size_t kTypeOffset = 11;
constexpr std::size_t kWidthOffset = 16;
constexpr std::size_t kDecimalsOffset = 17;

// dBASE III+ and IV tables, with or without memo file, share the low bits 011.
// dBASE 7 (0x04) and FoxPro (0x30...) lay their headers out differently.
bool IsDbaseVersion(std::uint8_t version) {
  // 0x03, 0x83 and 0x8B all leave 3 under the mask, whereas 0x04 leaves 4 and 0x30 leaves 0.
  return (version & 0x07) == 0x03;
}

bool IsFieldType(char type) {
  return type >= 'A' && type <= 'Z';
}

// The caller must have a whole descriptor at d, since bytes up to 17 are read without a check.
// Name bytes after the first zero are ignored.
std::optional<DbfField> ParseDescriptor(const std::uint8_t* d, std::uint32_t offset) {
  DbfField field;
  std::size_t length = 0;
  while (length < kNameLength && d[length] != 0) ++length;
  if (length == kNameLength) return std::nullopt;  // no terminating zero byte
  field.name.assign(reinterpret_cast<const char*>(d), length);
  field.type = static_cast<char>(d[kTypeOffset]);
  field.width = d[kWidthOffset];
  field.decimals = d[kDecimalsOffset];
  field.offset = offset;
  if (!IsValidFieldName(field.name) || !IsFieldType(field.type) || field.width == 0) {
    return std::nullopt;
  }
  return field;
}

}  // namespace

bool IsValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > kNameLength - 1) return false;
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

std::optional<DbfHeader> DbfHeader::Parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPrologueSize + kDescriptorSize + 1) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  DbfHeader header;
  header.version = p[0];
  if (!IsDbaseVersion(header.version)) return std::nullopt;
  header.updateYear = 1900 + p[1];
  header.updateMonth = p[2];
  header.updateDay = p[3];
  header.recordCount = GetLe32(p + kCountOffset);
  header.headerLength = GetLe16(p + 8);
  header.recordLength = GetLe16(p + 10);
  header.languageDriver = p[29];
  header.indexMarked = p[kProductionIndexOffset] != 0;
  // Bounds the loop below, which reads only under headerLength and so stays within bytes.
  if (header.headerLength > bytes.size()) return std::nullopt;
  if (header.headerLength < kPrologueSize + kDescriptorSize + 1) return std::nullopt;

  std::uint32_t offset = 1;  // after the deletion flag
  std::size_t pos = kPrologueSize;
  bool terminated = false;
  while (pos < header.headerLength) {
    // Tested before the room for a descriptor, because the terminator is a single byte and may be
    // the last one of the header. No valid name starts with 0x0D, so it can't be mistaken for a
    // field. After two fields it stands at 32 + 2 x 32 = 96.
    if (p[pos] == kTerminator) {
      terminated = true;
      break;
    }
    if (pos + kDescriptorSize > header.headerLength) break;
    if (header.fields.size() == kMaxFields) return std::nullopt;
    std::optional<DbfField> field = ParseDescriptor(p + pos, offset);
    if (!field) return std::nullopt;
    // One flagged field is enough, even when byte 28 is 0.
    if (p[pos + kTagFlagOffset] != 0) header.indexMarked = true;
    offset += field->width;
    header.fields.push_back(std::move(*field));
    pos += kDescriptorSize;
  }
  if (!terminated || header.fields.empty()) return std::nullopt;
  // Some writers pad the record; none may describe more than the record holds.
  if (offset > header.recordLength) return std::nullopt;
  return header;
}

std::optional<DbfHeader> DbfHeader::ForFields(std::vector<DbfField> fields,
                                              std::uint8_t languageDriver) {
  if (fields.empty() || fields.size() > kMaxFields) return std::nullopt;
  std::uint32_t offset = 1;
  for (DbfField& field : fields) {
    if (!IsValidFieldName(field.name) || !IsFieldType(field.type) || field.width == 0) {
      return std::nullopt;
    }
    // Widths 8 and 5 give offsets 1 and 9 and a record length of 14.
    field.offset = offset;
    offset += field.width;
  }
  if (offset > 0xFFFF) return std::nullopt;
  DbfHeader header;
  header.fields = std::move(fields);
  header.languageDriver = languageDriver;
  header.headerLength =
      static_cast<std::uint16_t>(kPrologueSize + kDescriptorSize * header.fields.size() + 1);
  header.recordLength = static_cast<std::uint16_t>(offset);
  return header;
}

// Needs headerLength to be at least 33 + 32 x fields, as Parse and ForFields leave it; otherwise
// the writes run past the buffer. Bytes between the terminator and headerLength come out as zeros.
std::vector<std::uint8_t> DbfHeader::Encode() const {
  std::vector<std::uint8_t> out(headerLength, 0);
  out[0] = version;
  EncodeDateAndCount(out.data() + 1, updateYear, updateMonth, updateDay, recordCount);
  PutLe16(out.data() + 8, headerLength);
  PutLe16(out.data() + 10, recordLength);
  out[28] = 0;  // no .mdx
  out[29] = languageDriver;
  std::size_t pos = kPrologueSize;
  for (const DbfField& field : fields) {
    std::uint8_t* d = out.data() + pos;
    std::copy(field.name.begin(), field.name.end(), d);
    d[kTypeOffset] = static_cast<std::uint8_t>(field.type);
    d[kWidthOffset] = field.width;
    d[kDecimalsOffset] = field.decimals;
    // Byte 31, the .mdx tag flag, stays 0.
    pos += kDescriptorSize;
  }
  out[pos] = kTerminator;
  return out;
}

void DbfHeader::ClearIndexMarks(std::span<std::uint8_t> encoded) const {
  if (encoded.size() > kProductionIndexOffset) encoded[kProductionIndexOffset] = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t flag = kPrologueSize + i * kDescriptorSize + kTagFlagOffset;
    if (flag < encoded.size()) encoded[flag] = 0;
  }
}

void DbfHeader::EncodeDateAndCount(std::uint8_t* out7, int year, int month, int day,
                                   std::uint32_t count) {
  // 2024 is stored as 124. Years outside 1900 to 2155 are held at the nearer end instead of
  // wrapping in the byte.
  out7[0] = static_cast<std::uint8_t>(std::clamp(year - 1900, 0, 255));
  out7[1] = static_cast<std::uint8_t>(std::clamp(month, 1, 12));
  out7[2] = static_cast<std::uint8_t>(std::clamp(day, 1, 31));
  PutLe32(out7 + 3, count);
}

}  // namespace lumo::xbase
