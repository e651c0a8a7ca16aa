#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialing/number_filter.h"
#include "platform/xbase/key_index.h"

namespace lumo {

// The telephone and fax numbers of the address book, reduced to digits, by
// record, with hash indexes from a number to the records that hold it, so
// that the search by number (run for every incoming call and every row of
// the charge list) looks up a few numbers instead of comparing every record.
//
// Find gives exactly what comparing every record in designation order does
// (CompareNumbers with the area code, then by final part): the matching
// record that comes first by designation bytes and record number. The
// numbers a searched number can match are: itself; with the area code taken
// off its front or put in front of it; every final part of it; and, through
// an ordered index of the numbers written backwards, every stored number
// that it ends. Each number's records are kept with the first of them by
// designation, found again after a change only when the first one left.
//
// Records that the designation tag leaves out (a repeated designation in a
// file of another program) take no part in the search, as a walk along the
// tag does not see them.
class NumberIndex {
 public:
  struct Record {
    std::string key;  // the designation bytes as the tag orders them
    bool deleted = false;
    bool inTag = true;
    bool hasTelephone = false;  // the field is not blank
    bool hasFax = false;
    std::string telephone;  // digits
    std::string fax;
  };
  static constexpr int kTelephone = 1;
  static constexpr int kFax = 2;

  void Clear();
  void Reserve(std::size_t records);
  std::size_t Size() const { return entries_.size(); }
  std::string_view KeyOf(std::uint32_t recno) const {
    return std::string_view(keys_.data() + (recno - 1) * keyWidth_, keyWidth_);
  }
  bool InTag(std::uint32_t recno) const { return entries_[recno - 1].inTag; }

  void SetAreaCode(const std::string& areaCode);
  // The record becomes number Size() + 1.
  void Append(const Record& record);
  void Replace(std::uint32_t recno, const Record& record);
  void SetDeleted(std::uint32_t recno, bool deleted);
  void SetInTag(std::uint32_t recno, bool inTag);
  // Removes the records marked deleted; the others keep their order and
  // count from 1 again, every one in the tag.
  void Pack();

  // The first record in designation order whose telephone (kTelephone) or
  // fax number (kFax) matches the number; 0 when none does or the number is
  // empty.
  std::uint32_t Find(const std::string& number, int which);

 private:
  enum Field { kTelephoneField = 0, kFaxField = 1 };
  // A record's numbers; its members link the records that hold the same
  // number (the records of a group), one list per field.
  struct Entry {
    std::string digits[2];
    std::uint32_t nextOfGroup[2] = {0, 0};
    bool has[2] = {false, false};
    bool deleted = false;
    bool inTag = true;
  };
  // The records holding one number: a list through Entry::nextOfGroup.
  struct Group {
    std::uint32_t head = 0;   // 0: no record (a free group)
    std::uint32_t first = 0;  // by designation; 0 when it must be found again
  };
  // Numbers whose joining with the area code is cut to the longest filtered
  // number: rare, kept under the joined text with their records.
  struct CutGroup {
    std::vector<std::uint32_t> members;
    std::uint32_t first = 0;
  };
  struct Numbers {
    explicit Numbers(Field f) : field(f) {}
    Field field;
    std::unordered_map<std::string, std::uint32_t> exact;  // number to group
    std::vector<Group> groups;
    std::vector<std::uint32_t> freeGroups;
    // Each number of exact written backwards and filled with zero bytes,
    // with its group.
    xbase::KeyIndex backwards{kMaxFilteredNumberLength, false};
    std::unordered_map<std::string, CutGroup> joinedCut;
    // How many numbers of exact have each length: a look-up of a length no
    // stored number has is not made.
    std::array<std::uint32_t, kMaxFilteredNumberLength + 1> lengths{};
    bool HasLength(std::size_t length) const {
      return length < lengths.size() && lengths[length] != 0;
    }
    std::size_t Longest() const;
  };

  bool Before(std::uint32_t a, std::uint32_t b) const;
  void StoreKey(std::uint32_t recno, const std::string& key);
  static Entry EntryOf(const Record& record);
  std::uint32_t FirstOf(const Numbers& numbers, Group& group) const;
  std::uint32_t FirstOf(CutGroup& group) const;
  bool JoinIsCut(const std::string& digits) const;
  std::string Joined(const std::string& digits) const;
  void Index(Numbers& numbers, std::uint32_t recno);
  void Unindex(Numbers& numbers, std::uint32_t recno);
  void IndexRecord(std::uint32_t recno);
  void UnindexRecord(std::uint32_t recno);
  void IndexAll();
  std::uint32_t FindIn(Numbers& numbers, const std::string& number);

  std::size_t keyWidth_ = 0;
  std::vector<char> keys_;  // the key of record r at (r - 1) x keyWidth_
  std::vector<Entry> entries_;
  Numbers telephones_{kTelephoneField};
  Numbers faxes_{kFaxField};
  std::string areaCode_;
};

}  // namespace lumo
