#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/address_record.h"
#include "addressbook/number_index.h"
#include "database/context.h"
#include "database/table.h"

namespace lumo {

// The address book: one dBASE table with one record per address and a unique
// index on the designation (tag T_BEZCHNG). Reads and writes whole records,
// keeps delete marks, finds an address by its designation or its telephone
// number, and reorganises the file. Text in the file is in the table's code
// page (850 for the tables we create); everything handed out is UTF-8.
// The table shows no messages: its callers do (kAddressBookNotOpened,
// kAddressExists, kAddressBookNotSaved).
// Used from the user interface thread only.
class AddressTable {
 public:
  // Results of Append and Write.
  enum StoreResult : int {
    kStored = 0,
    kDesignationExists = 1,
    kNotOpen = 2,
    kStoreFailed = 3,
  };
  // Bits of FindNumber's "which".
  static constexpr int kMatchTelephone = 1;
  static constexpr int kMatchFax = 2;
  static constexpr std::size_t kMaxAreaCodeLength = 27;
  static constexpr const char* kTagName = "T_BEZCHNG";

  AddressTable();
  ~AddressTable();
  AddressTable(const AddressTable&) = delete;
  AddressTable& operator=(const AddressTable&) = delete;

  // Opens the table, creating it (with its index) when the file does not
  // exist, and building the index anew when it is missing, not unique,
  // filtered or no longer matches the table. An open table is closed first.
  bool Open(const std::string& path);
  // The open flag is cleared only when the close succeeded.
  bool Close();
  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }

  // Record number of the first / following record in designation order,
  // read into record; 0 for an empty table, after the last record or when
  // the table is not open.
  long First(AddressRecord& record);
  long Next(AddressRecord& record);
  // Reads a record and positions the table on it.
  bool Read(long recno, AddressRecord& record);

  // Non-zero when the record carries the delete mark or cannot be reached.
  int IsDeleted(long recno);
  // The delete mark of the record First, Next or Read gave last (without
  // moving the table); false when the table is not open.
  bool CurrentIsDeleted() const;
  bool Delete(long recno);
  bool Undelete(long recno);

  // kStored, kDesignationExists (nothing stored), kNotOpen or kStoreFailed.
  int Append(const AddressRecord& record);
  // Overwrites the record, keeping its delete mark; a refused record keeps
  // its former content.
  int Write(long recno, const AddressRecord& record);
  // Removes every record with the delete mark and goes to the first record.
  bool Pack();

  // The first record (in designation order) whose designation begins with the
  // text, compared byte by byte in the file's code page (upper and lower case
  // differ); -1 when there is none.
  long FindDesignation(const std::string& text);
  // The first address in designation order (delete-marked ones included)
  // whose telephone (bit 0 of which) or fax number (bit 1), reduced to
  // digits, matches the number (digits): equal, equal with the area code in
  // front of either, or, when the number has more than two digits, one the
  // final part of the other. -1 when none matches or the number is empty.
  long FindNumber(const std::string& number, int which);
  // What FindNumber gives for each number, for many numbers at once (the
  // rows of the charge list, its export and printout): each distinct number
  // is looked up once, and the table does not move.
  std::vector<long> FindNumbers(const std::vector<std::string>& numbers, int which);
  // The designation of the address FindNumber finds for each number, empty
  // when none; the same single look-up per distinct number.
  std::vector<std::string> DesignationsOfNumbers(const std::vector<std::string>& numbers,
                                                 int which);
  // The area code used by FindNumber, cut to 27 characters.
  void SetAreaCode(const std::string& areaCode);
  const std::string& AreaCode() const { return areaCode_; }

  // 0 when the table is not open.
  long RecordCount();

 private:
  void LookUpFields();
  void FailOpen();
  bool SetDeleteMark(long recno, bool deleted);
  void ReadFields(AddressRecord& record) const;
  void WriteFields(const AddressRecord& record);
  // The telephone and fax numbers of every record, reduced to digits, with
  // their hash indexes: FindNumber runs for every incoming call and for every
  // row of the charge list, and must not read and filter the whole table
  // each time. Built when the table opens (or on the first search after a
  // failed change) and kept up to date by every change of the table.
  void BuildNumberIndex();
  NumberIndex::Record RecordOfBuffer() const;
  std::string DesignationKey() const;
  bool CanFollowChanges() const;
  void FollowTag();
  void DropNumberIndex() {
    numbersKnown_ = false;
    numbers_.Clear();
  }
  std::uint32_t LookUpNumber(const std::string& number, int which);

  void ResetError() { context_.SetErrorCode(0); }

  db::Context context_;
  std::unique_ptr<db::Table> table_;
  db::Tag* tag_ = nullptr;
  std::string path_;
  std::array<db::Field*, AddressRecord::kSlotCount> fields_{};  // by file order
  AddressRecord current_;
  std::string areaCode_;
  NumberIndex numbers_;
  bool numbersKnown_ = false;
  bool open_ = false;
};

}  // namespace lumo
