#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf_field.h"

namespace lumo::db {

// A field of an open table, reading and writing the table's record buffer.
// Text is the field's fixed-width bytes in the table's code page.
class Field {
 public:
  Field(std::vector<std::uint8_t>* record, xbase::DbfField descriptor);

  const std::string& Name() const { return descriptor_.name; }
  char Type() const { return descriptor_.type; }
  int Width() const { return descriptor_.width; }
  int Decimals() const { return descriptor_.decimals; }

  // The field's bytes in the current record buffer, blanks included.
  std::string_view Bytes() const;
  // The bytes without trailing blanks (and zero bytes, which some writers pad with).
  std::string_view TrimmedBytes() const;
  // Stores the bytes cut to the width and filled with blanks.
  void AssignBytes(std::string_view bytes);

  // The leading integer of the text (blanks skipped, optional sign); 0 for a
  // field that holds no number.
  long Long() const;
  // Stores the number right-aligned in the width (with the field's decimals
  // as zeros), independent of the process locale. Returns false, leaving the
  // field unchanged, when the number does not fit.
  bool AssignLong(long value);

 private:
  std::vector<std::uint8_t>* record_;
  xbase::DbfField descriptor_;
};

}  // namespace lumo::db
