#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialing/number_filter.h"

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
  std::size_t Size() const { return records_.size(); }
  const Record& At(std::uint32_t recno) const { return records_[recno - 1]; }

  void SetAreaCode(const std::string& areaCode);
  // The record becomes number Size() + 1.
  void Append(Record record);
  void Replace(std::uint32_t recno, Record record);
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
  struct Group {
    std::vector<std::uint32_t> members;
    std::uint32_t first = 0;  // by designation; 0 when it must be found again
  };
  struct Numbers {
    std::unordered_map<std::string, Group> exact;
    // How many numbers of exact have each length: a look-up of a length no
    // stored number has is not made.
    std::array<std::uint32_t, kMaxFilteredNumberLength + 1> lengths{};
    bool HasLength(std::size_t length) const {
      return length < lengths.size() && lengths[length] != 0;
    }
    std::size_t Longest() const;
    std::map<std::string, Group*> backwards;  // each number of exact written backwards
    // Numbers whose joining with the area code is cut to the longest
    // filtered number, under the joined text.
    std::unordered_map<std::string, Group> joinedCut;
  };

  bool Before(std::uint32_t a, std::uint32_t b) const;
  void Add(Group& group, std::uint32_t recno);
  // False when the group is empty afterwards.
  bool Remove(Group& group, std::uint32_t recno);
  std::uint32_t FirstOf(Group& group);
  bool JoinIsCut(const std::string& digits) const;
  std::string Joined(const std::string& digits) const;
  void Index(Numbers& numbers, const std::string& digits, std::uint32_t recno);
  void Unindex(Numbers& numbers, const std::string& digits, std::uint32_t recno);
  void IndexRecord(std::uint32_t recno);
  void UnindexRecord(std::uint32_t recno);
  void IndexAll();
  std::uint32_t FindIn(Numbers& numbers, const std::string& number);

  std::vector<Record> records_;
  Numbers telephones_;
  Numbers faxes_;
  std::string areaCode_;
};

}  // namespace lumo
