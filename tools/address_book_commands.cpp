/*
 * Exports the address book to a vCard or CSV file and imports such a file into it. Both directions
 * start with CheckFormat, so a wrong file name is turned down before the settings or the book are
 * touched. OpenBook gets the book's location from AddressBookPath, which combines the registry
 * file's settings with the drive mapping. These helpers print their own failures, so Export and
 * Import just return an exit code after them. FailureText and RefusalText put the exchange's
 * result codes into words.
 */
#include "tools/address_book_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "addressbook/address_exchange.h"
#include "addressbook/address_table.h"
#include "addressbook/exchanged_fields.h"
#include "platform/registry/registry_file.h"
#include "resources/string_table.h"
#include "settings/drive_mapping.h"
#include "settings/registry_problem_text.h"
#include "settings/settings.h"
#include "tools/cli_commands.h"

namespace lumo {

namespace {

// Takes the first match in the table of exchanged fields; a slot that is not listed there gives
// "?", so the message does not end up with a gap.
std::string FieldName(AddressRecord::Slot slot) {
  for (const ExchangedField& field : kExchangedFields) {
    if (field.slot == slot) return field.name;
  }
  return "?";
}

std::string RefusalText(const AddressImport::RefusedEntry& entry) {
  using R = AddressImport::Refusal;
  switch (entry.reason) {
    // Unlike the other reasons, this one concerns an entry that is in the book, with shortened
    // fields, although it is listed among the refused ones.
    case R::kFieldCut: {
      std::string fields;
      for (AddressRecord::Slot slot : entry.cutFields) {
        fields += (fields.empty() ? "" : ", ") + FieldName(slot);
      }
      return "stored with " + fields + " cut to the field's width";
    }
    case R::kDesignationTaken:
      return "another address has this designation";
    case R::kNoDesignation:
      return "no designation, name or company";
    case R::kMalformed:
      return "not readable";
    case R::kUnsupportedVersion:
      return "vCard version not supported";
    case R::kStoreFailed:
      return "could not be stored";
  }
  return "";
}

std::string FailureText(AddressExchange::Failure failure, int error, const std::string& file) {
  using F = AddressExchange::Failure;
  // An error of 0 means that no system error is known; the message then ends after the file name.
  const std::string reason = error ? std::string(": ") + std::strerror(error) : std::string();
  switch (failure) {
    case F::kNone:
      return "";
    case F::kUnknownFormat:
      return file + ": the file name must end in .vcf (vCard) or .csv";
    case F::kTableNotOpen:
      return LoadString(MessageId::kAddressBookNotOpened);
    case F::kCannotRead:
      return "cannot read " + file + reason;
    case F::kTooLarge:
      // Shifting by 20 bits divides by 1048576, so a limit of 8388608 bytes would read as 8 MiB.
      return file + " is larger than " + std::to_string(AddressExchange::kMaxImportBytes >> 20) +
             " MiB";
    case F::kNotAddressFile:
      return AddressExchange::FormatOf(file) == AddressExchange::Format::kVcard
                 ? file + " holds no vCard"
                 : file +
                       ": its first row names none of the address fields (BEZCHNG, FIRMA, "
                       "NAME, VORNAME, ...)";
    case F::kCannotWrite:
      return "cannot write " + file + reason;
  }
  return "";
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string AddressBookCommands::AddressBookPath() {
  // The settings are only read: the program writes them when it ends.
  RegistryFile registry;
  // Settings from a registry file that did not load soundly are not used, since they could name a
  // different address book.
  if (!registry.Load().Sound()) {
    ui_.PrintError(RegistryProblemText(registry));
    return std::string();
  }
  CSettings settings;
  settings.LoadFiles(registry.Store());
  std::optional<std::string> path =
      DriveMapping::FromEnvironment().ToLocalPath(settings.AddressFile);
  // A drive without a mapping and an empty result both count as failure, because OpenBook reads an
  // empty string as "no path".
  if (!path || path->empty()) {
    ui_.PrintError(LoadString(MessageId::kAddressBookNotOpened) + " (" + settings.AddressFile +
                   ": no folder for its drive)");
    return std::string();
  }
  return *path;
}

bool AddressBookCommands::OpenBook(AddressTable& table, bool create) {
  const std::string book = AddressBookPath();
  if (book.empty()) return false;
  // The existence test comes first because opening creates a missing book; with create set it is
  // skipped. Either failure gives the same message with the path.
  if ((!create && !FileExists(book)) || !table.Open(book)) {
    ui_.PrintError(LoadString(MessageId::kAddressBookNotOpened) + " (" + book + ")");
    return false;
  }
  return true;
}

bool AddressBookCommands::CheckFormat(const std::string& file) {
  if (AddressExchange::FormatOf(file)) return true;
  ui_.PrintError(FailureText(AddressExchange::Failure::kUnknownFormat, 0, file));
  return false;
}

int AddressBookCommands::Export(const std::string& file) {
  if (!CheckFormat(file)) return CliCommands::kUsage;
  AddressTable table;
  if (!OpenBook(table, false)) return CliCommands::kFailed;  // an export creates no book
  AddressExchange::ExportResult result = AddressExchange::Export(table, file);
  table.Close();
  if (result.failure != AddressExchange::Failure::kNone) {
    ui_.PrintError(FailureText(result.failure, result.error, file));
    return CliCommands::kFailed;
  }
  ui_.PrintLine("exported: " + std::to_string(result.exported));
  return CliCommands::kOk;
}

int AddressBookCommands::Import(const std::string& file) {
  if (!CheckFormat(file)) return CliCommands::kUsage;
  // The file first, so that a file that cannot be used leaves the book alone.
  AddressExchange::FileEntries entries = AddressExchange::Read(file);
  if (entries.failure != AddressExchange::Failure::kNone) {
    ui_.PrintError(FailureText(entries.failure, entries.error, file));
    return CliCommands::kFailed;
  }
  AddressTable table;
  if (!OpenBook(table, true)) return CliCommands::kFailed;  // created, as the program does
  AddressExchange::ImportResult result = AddressExchange::Import(table, entries.entries);
  // Kept for the end: a failed import is reported first, and the counts are printed even if
  // closing failed.
  const bool closed = table.Close();
  if (result.failure != AddressExchange::Failure::kNone) {
    ui_.PrintError(FailureText(result.failure, result.error, file));
    return CliCommands::kFailed;
  }
  ui_.PrintLine("added: " + std::to_string(result.counts.added));
  ui_.PrintLine("skipped: " + std::to_string(result.counts.skipped));
  ui_.PrintLine("refused: " + std::to_string(result.counts.refused));
  for (const AddressImport::RefusedEntry& entry : result.refused) {
    std::string who = entry.designation.empty() ? "" : " \"" + entry.designation + "\"";
    ui_.PrintLine("  line " + std::to_string(entry.line) + who + ": " + RefusalText(entry));
  }
  // Comes after the counts, so "added: 5" can be followed by kFailed; a script must go by the exit
  // code.
  if (!closed) {
    ui_.PrintError(LoadString(MessageId::kAddressBookNotSaved));
    return CliCommands::kFailed;
  }
  return CliCommands::kOk;
}

}  // namespace lumo
