/*
 * Turns address records into CSV text and CSV text back into entries, both driven by the table
 * kExchangedFields. Writing walks that table once for the header and once more per record. Reading
 * brings the bytes to UTF-8, maps the header's columns to record slots, then pulls rows one at a
 * time from the parser, which keeps its position and line number between calls. A broken row
 * becomes an entry with a problem and its line number, and reading goes on with whatever follows
 * it.
 */
#include "addressbook/csv_address_file.h"

#include <optional>

#include "addressbook/exchanged_fields.h"
#include "platform/code_page.h"

namespace lumo {

namespace {

// The empty case has to return first, since front and back need at least one character. A blank
// inside the text needs no quotes: "Main Street" stays bare, "Main Street " does not.
bool NeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field.front() == ' ' || field.back() == ' ') return true;
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    // A quote is written twice, so 5" pipe becomes "5"" pipe"; ReadField turns the pair back into
    // one.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

struct CsvRow {
  long line = 0;
  bool malformed = false;
  std::vector<std::string> fields;
};

// Splits RFC 4180 text into rows.
class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  std::optional<CsvRow> NextRow() {
    while (pos_ < text_.size()) {
      CsvRow row;
      // Taken before the fields are read, so a row whose quoted fields span several lines is
      // reported at its first line.
      row.line = line_;
      if (AtLineEnd()) {  // an empty line
        SkipLineEnd();
        continue;
      }
      ReadRow(row);
      return row;
    }
    return std::nullopt;
  }

 private:
  // Needs pos_ inside the text; the callers test that first.
  bool AtLineEnd() const { return text_[pos_] == '\r' || text_[pos_] == '\n'; }

  void SkipLineEnd() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  // A comma leads to another field even at the end of the text, so "a," gives two fields, the
  // second one empty.
  void ReadRow(CsvRow& row) {
    for (;;) {
      std::string field;
      if (!ReadField(field)) {
        row.malformed = true;
        SkipRestOfLine();
        return;
      }
      row.fields.push_back(std::move(field));
      if (pos_ == text_.size()) return;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      SkipLineEnd();
      return;
    }
  }

  // Reads one field up to its comma, line end or the end; false when it is
  // not a field of RFC 4180.
  bool ReadField(std::string& field) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        if (pos_ == text_.size()) return false;  // the quote never closes
        const char c = text_[pos_++];
        if (c == '"') {
          if (pos_ < text_.size() && text_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
          }
          // Behind the closing quote only a comma, a line end or the end of the text may follow;
          // "a"b is malformed.
          return pos_ == text_.size() || text_[pos_] == ',' || AtLineEnd();
        }
        // CR LF inside quotes counts as one line: its CR is passed over here and its LF counts.
        // pos_ already stands behind c.
        if (c == '\n' || (c == '\r' && (pos_ == text_.size() || text_[pos_] != '\n'))) ++line_;
        field += c;
      }
    }
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
      if (text_[pos_] == '"') return false;  // a quote inside an unquoted field
      field += text_[pos_++];
    }
    return true;
  }

  void SkipRestOfLine() {
    while (pos_ < text_.size() && !AtLineEnd()) ++pos_;
    if (pos_ < text_.size()) SkipLineEnd();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  long line_ = 1;
};

// Changes ASCII letters only, which is enough to match the plain capitals of the field names.
std::string TrimmedUpper(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string CsvAddressFile::Write(const std::vector<AddressRecord>& records) {
  std::string out;
  for (std::size_t i = 0; i < kExchangedFields.size(); ++i) {
    if (i) out += ',';
    out += kExchangedFields[i].name;
  }
  out += "\r\n";
  for (const AddressRecord& record : records) {
    for (std::size_t i = 0; i < kExchangedFields.size(); ++i) {
      if (i) out += ',';
      AppendField(out, record[kExchangedFields[i].slot]);
    }
    out += "\r\n";
  }
  return out;
}

std::vector<AddressFileEntry> CsvAddressFile::Read(std::string_view bytes, bool* isAddressFile) {
  // The mark has to go before parsing, or it would stick to the first column's name and that
  // column would match no field.
  std::string text(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes);
  if (!IsValidUtf8(text)) text = CharsetToUtf8(text, "WINDOWS-1252").value_or(text);

  std::vector<AddressFileEntry> entries;
  // The parser holds only a view, so text must outlive it and stay unchanged.
  CsvParser parser(text);
  std::optional<CsvRow> header = parser.NextRow();
  if (isAddressFile) *isAddressFile = true;
  if (!header) return entries;  // an empty file holds no addresses

  // The slot of every column; -1 for a column that is no field of ours.
  std::vector<int> slots;
  bool anyField = false;
  for (const std::string& name : header->fields) {
    int slot = -1;
    for (const ExchangedField& field : kExchangedFields) {
      if (TrimmedUpper(name) == field.name) slot = field.slot;
    }
    for (int taken : slots) {
      if (taken == slot) slot = -1;  // a column named twice counts once
    }
    anyField |= slot >= 0;
    slots.push_back(slot);
  }
  if (header->malformed || !anyField) {
    if (isAddressFile) *isAddressFile = false;
    return entries;
  }

  while (std::optional<CsvRow> row = parser.NextRow()) {
    AddressFileEntry entry;
    entry.line = row->line;
    // slots has one element per header column, unknown ones included, so the row is measured
    // against the whole header.
    if (row->malformed || row->fields.size() != slots.size()) {
      entry.problem = AddressFileEntry::Problem::kMalformed;
    } else {
      for (std::size_t i = 0; i < slots.size(); ++i) {
        // Values go in as read; the widths and the multiLine flag of kExchangedFields are not
        // applied here.
        if (slots[i] >= 0) entry.record.At(slots[i]) = std::move(row->fields[i]);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace lumo
