#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/address_import.h"

namespace lumo {

class AddressTable;

// Export of the address table to a file for other address books, and import
// of such a file into it. The format follows the file name's extension:
// ".vcf" vCard (4.0 written; 2.1, 3.0 and 4.0 read), ".csv" comma-separated
// values. Nothing is shown or printed: the caller reports the result.
class AddressExchange {
 public:
  enum class Format { kVcard, kCsv };
  enum class Failure {
    kNone,
    kUnknownFormat,   // the extension is neither .vcf nor .csv
    kTableNotOpen,    // the address table is not open
    kCannotRead,      // the file cannot be read (error holds errno)
    kTooLarge,        // the file is larger than kMaxImportBytes
    kNotAddressFile,  // no vCard in it, or a CSV header without our field names
    kCannotWrite,     // the file cannot be written (error holds errno)
  };
  struct FileEntries {
    Failure failure = Failure::kNone;
    int error = 0;
    std::vector<AddressFileEntry> entries;
  };
  struct ImportResult {
    Failure failure = Failure::kNone;
    int error = 0;
    AddressImport::Counts counts;
    std::vector<AddressImport::RefusedEntry> refused;
  };
  struct ExportResult {
    Failure failure = Failure::kNone;
    int error = 0;
    int exported = 0;
  };

  static constexpr std::size_t kMaxImportBytes = std::size_t{64} << 20;

  // By the extension, in any case; nullopt for another one.
  static std::optional<Format> FormatOf(std::string_view path);

  // The entries of an address file, read without touching the table.
  static FileEntries Read(const std::string& path);
  // Adds the entries to the open table (see AddressImport).
  static ImportResult Import(AddressTable& table, const std::vector<AddressFileEntry>& entries);
  // Read, then Import.
  static ImportResult Import(AddressTable& table, const std::string& path);
  // Writes every address without the delete mark, in designation order. The
  // file is replaced as a whole: a failed export leaves a former file as it was.
  static ExportResult Export(AddressTable& table, const std::string& path);
};

}  // namespace lumo
