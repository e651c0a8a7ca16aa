/*
 * Reads and writes one fixed-width field directly in a record buffer that the field only points
 * to. Assignments change that buffer alone, and the table must still write the record. The views
 * returned by Bytes and TrimmedBytes show whatever the buffer holds at the time, so they change
 * when another record is loaded.
 */
#include "database/field.h"

#include <algorithm>
#include <charconv>

namespace lumo::db {

Field::Field(std::vector<std::uint8_t>* record, xbase::DbfField descriptor)
    : record_(record), descriptor_(std::move(descriptor)) {}

std::string_view Field::Bytes() const {
  return std::string_view(reinterpret_cast<const char*>(record_->data()) + descriptor_.offset,
                          descriptor_.width);
}

std::string_view Field::TrimmedBytes() const {
  std::string_view text = Bytes();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void Field::AssignBytes(std::string_view bytes) {
  std::uint8_t* out = record_->data() + descriptor_.offset;
  const std::size_t n = std::min<std::size_t>(bytes.size(), descriptor_.width);
  std::copy_n(bytes.data(), n, out);
  std::fill(out + n, out + descriptor_.width, static_cast<std::uint8_t>(' '));
}

// std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first. It
// stops at the first non-digit: "12.50" gives 12. A number too large for long gives 0.
long Field::Long() const {
  std::string_view text = Bytes();
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : 0;
}

// With width 8 and 2 decimals, 42 becomes "42.00" with three blanks before it. The length is
// checked before the buffer is touched.
bool Field::AssignLong(long value) {
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + 32, value);
  char* end = r.ptr;
  // The limit keeps the point and zeros within text, whose number part takes at most 32 of the 64
  // bytes.
  if (descriptor_.decimals > 0 && descriptor_.decimals < 30) {
    *end++ = '.';
    end = std::fill_n(end, descriptor_.decimals, '0');
  }
  const auto length = static_cast<std::size_t>(end - text);
  if (length > descriptor_.width) return false;
  std::uint8_t* out = record_->data() + descriptor_.offset;
  const std::size_t pad = descriptor_.width - length;
  std::fill_n(out, pad, static_cast<std::uint8_t>(' '));
  std::copy(text, end, out + pad);
  return true;
}

}  // namespace lumo::db
