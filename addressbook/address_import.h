#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "addressbook/address_file_entry.h"
#include "addressbook/address_record.h"
#include "addressbook/exchanged_fields.h"

namespace lumo {

class AddressTable;

// Adds the entries of an address file to the address table, one by one
// through its Append, and counts what became of each:
//  - added: stored as it stands;
//  - skipped: an exact duplicate of an address in the table (or of an entry
//    stored before it): the same texts in every exchanged field, as the table
//    would store them;
//  - refused: not taken as it stands, with the reason: a text longer than its
//    field (cut at the field's width in bytes of the file, and stored cut),
//    a designation that another address has, no designation and nothing to
//    make one of, an entry the reader could not read, or a failed store.
// Before that every text is cleaned: control characters become blanks, line
// breaks stay line breaks ("\n") in the comment and the notes and become
// ", " elsewhere, and the blanks around every line go. An entry without a
// designation is named "first name surname", else after its company.
class AddressImport {
 public:
  enum class Refusal {
    kFieldCut,            // stored, with the texts of cutFields cut at their width
    kDesignationTaken,    // not stored: another address has the designation
    kNoDesignation,       // not stored: no designation, names or company
    kMalformed,           // not stored: the file is broken at the entry's line
    kUnsupportedVersion,  // not stored: a vCard version we do not read
    kStoreFailed,         // not stored: the table could not store it
  };
  struct RefusedEntry {
    long line = 0;            // the entry's line in the file (from 1)
    std::string designation;  // as stored or refused; empty for unreadable entries
    Refusal reason = Refusal::kMalformed;
    std::vector<AddressRecord::Slot> cutFields;  // kFieldCut: the fields that were cut
  };
  struct Counts {
    int added = 0;
    int skipped = 0;
    int refused = 0;
  };

  // The table must be open: the addresses it holds are read here, once.
  explicit AddressImport(AddressTable& table);

  void Add(const AddressFileEntry& entry);

  const Counts& GetCounts() const { return counts_; }
  const std::vector<RefusedEntry>& Refused() const { return refused_; }

  // The text of a field as the import stores it, before any cut.
  static std::string CleanText(const ExchangedField& field, std::string_view text);

 private:
  void Refuse(long line, std::string designation, Refusal reason,
              std::vector<AddressRecord::Slot> cutFields = {});
  bool IsKnown(const AddressRecord& record) const;

  AddressTable& table_;
  std::unordered_set<std::string> known_;  // the duplicate keys of the table's addresses
  Counts counts_;
  std::vector<RefusedEntry> refused_;
};

}  // namespace lumo
