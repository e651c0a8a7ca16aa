/*
 * Moves addresses between the address table and files, choosing the format from the path before
 * anything is opened. Import has two halves: Read loads the file into memory under a size limit
 * and parses it, and the overload for entries hands them one by one to an AddressImport, so a file
 * that cannot be read or parsed does not reach the table. Export goes the other way: it collects
 * the records, formats them in memory and writes the bytes in one call.
 */
#include "addressbook/address_exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "addressbook/address_table.h"
#include "addressbook/csv_address_file.h"
#include "addressbook/vcard_address_mapping.h"
#include "addressbook/vcard_writer.h"
#include "platform/registry/atomic_file_writer.h"

namespace lumo {

namespace {

// Only text is folded, and only its ASCII letters, so suffix must be given in lower case:
// "LIST.VCF" matches ".vcf", but a suffix of ".VCF" would match nothing.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The whole file, read only when it is a regular file of at most maxBytes.
AddressExchange::Failure ReadFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                  int& error) {
  using Failure = AddressExchange::Failure;
  // O_NONBLOCK keeps the open itself from waiting for a writer when the path names a pipe; the
  // type check below would come too late for that.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return Failure::kCannotRead;
  }
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    // Only regular files: a device or a pipe could block or never end.
    error = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return Failure::kCannotRead;
  }
  // Refuses an oversized file before any of it is read. The limit itself is allowed: with
  // kMaxImportBytes, 67108864 bytes pass and one more does not.
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return Failure::kTooLarge;
  }
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      ::close(fd);
      return Failure::kCannotRead;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked after each block, so bytes exceeds the limit by at most one buffer, 65536 bytes.
    if (bytes.size() > maxBytes) {  // the file grew while it was read
      ::close(fd);
      return Failure::kTooLarge;
    }
  }
  ::close(fd);
  return Failure::kNone;
}

}  // namespace

std::optional<AddressExchange::Format> AddressExchange::FormatOf(std::string_view path) {
  if (EndsWithNoCase(path, ".vcf")) return Format::kVcard;
  if (EndsWithNoCase(path, ".csv")) return Format::kCsv;
  return std::nullopt;
}

AddressExchange::FileEntries AddressExchange::Read(const std::string& path) {
  FileEntries result;
  const std::optional<Format> format = FormatOf(path);
  if (!format) {
    result.failure = Failure::kUnknownFormat;
    return result;
  }
  std::string bytes;
  result.failure = ReadFile(path, kMaxImportBytes, bytes, result.error);
  if (result.failure != Failure::kNone) return result;
  bool isAddressFile = false;
  result.entries = *format == Format::kVcard
                       ? VcardAddressMapping::ReadEntries(bytes, &isAddressFile)
                       : CsvAddressFile::Read(bytes, &isAddressFile);
  if (!isAddressFile) {
    result.failure = Failure::kNotAddressFile;
    result.entries.clear();
  }
  return result;
}

AddressExchange::ImportResult AddressExchange::Import(
    AddressTable& table, const std::vector<AddressFileEntry>& entries) {
  ImportResult result;
  if (!table.IsOpen()) {
    result.failure = Failure::kTableNotOpen;
    return result;
  }
  AddressImport import(table);
  // One import object serves the whole list: the keys it knows grow with each stored entry, so a
  // repetition later in the list is skipped too.
  for (const AddressFileEntry& entry : entries) import.Add(entry);
  result.counts = import.GetCounts();
  result.refused = import.Refused();
  return result;
}

AddressExchange::ImportResult AddressExchange::Import(AddressTable& table,
                                                      const std::string& path) {
  FileEntries file = Read(path);
  if (file.failure != Failure::kNone) {
    ImportResult result;
    result.failure = file.failure;
    result.error = file.error;
    return result;
  }
  return Import(table, file.entries);
}

AddressExchange::ExportResult AddressExchange::Export(AddressTable& table,
                                                      const std::string& path) {
  ExportResult result;
  const std::optional<Format> format = FormatOf(path);
  if (!format) {
    result.failure = Failure::kUnknownFormat;
    return result;
  }
  // Checked before the walk, because First returns 0 on a closed table and the export would then
  // replace the file with one that holds no addresses.
  if (!table.IsOpen()) {
    result.failure = Failure::kTableNotOpen;
    return result;
  }
  // The record numbers first, then each record: asking for the delete mark
  // positions the table, which must not disturb the walk in designation order.
  std::vector<long> numbers;
  AddressRecord record;
  for (long n = table.First(record); n != 0; n = table.Next(record)) numbers.push_back(n);
  std::vector<AddressRecord> records;
  records.reserve(numbers.size());
  for (long n : numbers) {
    // IsDeleted also answers 1 for a record it cannot go to, so such a record is left out like a
    // marked one. The exported count covers just the records handed to the writer.
    if (table.IsDeleted(n) || !table.Read(n, record)) continue;
    records.push_back(record);
  }
  const std::string bytes =
      *format == Format::kVcard ? VcardWriter::Write(records) : CsvAddressFile::Write(records);
  if (!AtomicFileWriter::Write(path, bytes, &result.error)) {
    result.failure = Failure::kCannotWrite;
    return result;
  }
  result.exported = static_cast<int>(records.size());
  return result;
}

}  // namespace lumo
