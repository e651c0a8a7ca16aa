/*
 * Keeps the telephone and fax numbers in memory and finds the record for a searched number by hash
 * look-ups. entries_ and keys_ are parallel stores addressed by record number, counted from 1,
 * with 0 meaning none. For each field a distinct number leads to a group of records, and the
 * backwards index holds the same group number for searches by ending. Changing a record's numbers
 * or key takes it out of its groups with the old data first, then stores the new data and indexes
 * it again. Searches also write: they fill in a group's first record when it is unknown.
 */
#include "addressbook/number_index.h"

#include <algorithm>
#include <cstring>

namespace lumo {

namespace {

// The backwards key of a number: its digits from the last, filled with zero
// bytes (which no filtered number holds) to the longest filtered length.
std::string BackwardsKey(const std::string& digits) {
  // "1234" becomes "4321" and zero bytes, so numbers with the same ending stand next to each other
  // in the ordered index.
  std::string key(digits.rbegin(), digits.rend());
  key.resize(kMaxFilteredNumberLength, '\0');
  return key;
}

}  // namespace

// The area code stays. Setting keyWidth_ to 0 lets the next stored key set the width anew.
void NumberIndex::Clear() {
  keyWidth_ = 0;
  keys_.clear();
  entries_.clear();
  telephones_ = Numbers(kTelephoneField);
  faxes_ = Numbers(kFaxField);
}

void NumberIndex::Reserve(std::size_t records) {
  entries_.reserve(records);
}

std::size_t NumberIndex::Numbers::Longest() const {
  // The test comes before the decrement, so the loop visits the greatest length down to 0 without
  // the unsigned counter wrapping inside it.
  for (std::size_t length = lengths.size(); length-- > 0;) {
    if (lengths[length] != 0) return length;
  }
  return 0;
}

// ---- Records ----

// Designation order: the key bytes (unsigned), then the record number.
bool NumberIndex::Before(std::uint32_t a, std::uint32_t b) const {
  const int c = std::memcmp(keys_.data() + (a - 1) * keyWidth_, keys_.data() + (b - 1) * keyWidth_,
                            keyWidth_);
  return c < 0 || (c == 0 && a < b);
}

// Every key of a table has the designation field's width; the first one
// sets it.
void NumberIndex::StoreKey(std::uint32_t recno, const std::string& key) {
  if (entries_.empty() || keyWidth_ == 0) keyWidth_ = key.size();
  const std::size_t at = (recno - 1) * keyWidth_;
  if (keys_.size() < at + keyWidth_) keys_.resize(at + keyWidth_);
  // Zeroed first, because a shorter key replacing a longer one would otherwise keep the old tail
  // and sort wrongly.
  std::fill_n(keys_.begin() + static_cast<std::ptrdiff_t>(at), keyWidth_, '\0');
  std::copy_n(key.begin(), std::min(key.size(), keyWidth_),
              keys_.begin() + static_cast<std::ptrdiff_t>(at));
}

NumberIndex::Entry NumberIndex::EntryOf(const Record& record) {
  Entry entry;
  entry.digits[kTelephoneField] = record.telephone;
  entry.digits[kFaxField] = record.fax;
  entry.has[kTelephoneField] = record.hasTelephone;
  entry.has[kFaxField] = record.hasFax;
  entry.deleted = record.deleted;
  entry.inTag = record.inTag;
  return entry;
}

// ---- Groups ----

std::uint32_t NumberIndex::FirstOf(const Numbers& numbers, Group& group) const {
  // Walks the list only when the first record is unknown and keeps the result for later searches.
  if (group.first == 0) {
    for (std::uint32_t r = group.head; r != 0; r = entries_[r - 1].nextOfGroup[numbers.field]) {
      if (group.first == 0 || Before(r, group.first)) group.first = r;
    }
  }
  return group.first;
}

std::uint32_t NumberIndex::FirstOf(CutGroup& group) const {
  if (group.first == 0) {
    for (std::uint32_t r : group.members) {
      if (group.first == 0 || Before(r, group.first)) group.first = r;
    }
  }
  return group.first;
}

// The join of the area code and a stored number that does not begin with it
// is cut to the longest filtered number; such joins are looked up whole.
bool NumberIndex::JoinIsCut(const std::string& digits) const {
  return !areaCode_.empty() && !digits.starts_with(areaCode_) &&
         areaCode_.size() + digits.size() > kMaxFilteredNumberLength;
}

std::string NumberIndex::Joined(const std::string& digits) const {
  std::string joined = areaCode_ + digits;
  if (joined.size() > kMaxFilteredNumberLength) joined.resize(kMaxFilteredNumberLength);
  return joined;
}

void NumberIndex::Index(Numbers& numbers, std::uint32_t recno) {
  Entry& entry = entries_[recno - 1];
  const std::string& digits = entry.digits[numbers.field];
  // The 0 is only a placeholder; a new number gets its group just below, a freed one if there is
  // any.
  auto [it, added] = numbers.exact.try_emplace(digits, 0);
  if (added) {
    if (numbers.freeGroups.empty()) {
      it->second = static_cast<std::uint32_t>(numbers.groups.size());
      numbers.groups.emplace_back();
    } else {
      it->second = numbers.freeGroups.back();
      numbers.freeGroups.pop_back();
    }
    // Done once per distinct number, not per record, as are the length counts.
    numbers.backwards.Insert(BackwardsKey(digits), it->second);
    ++numbers.lengths[std::min(digits.size(), kMaxFilteredNumberLength)];
  }
  Group& group = numbers.groups[it->second];
  // A known first is compared with the new record. If first is 0 while the group has records, it
  // stays 0: the new record has not been compared with the others, so FirstOf must still walk the
  // list.
  if (group.head == 0 || (group.first != 0 && Before(recno, group.first))) group.first = recno;
  entry.nextOfGroup[numbers.field] = group.head;
  group.head = recno;
  if (JoinIsCut(digits)) {
    CutGroup& cut = numbers.joinedCut[Joined(digits)];
    if (cut.members.empty() || (cut.first != 0 && Before(recno, cut.first))) cut.first = recno;
    cut.members.push_back(recno);
  }
}

// Relies on the entry still holding the digits, and areaCode_ the code, that Index used; otherwise
// the group or the cut join would not be found.
void NumberIndex::Unindex(Numbers& numbers, std::uint32_t recno) {
  const std::string& digits = entries_[recno - 1].digits[numbers.field];
  if (auto it = numbers.exact.find(digits); it != numbers.exact.end()) {
    Group& group = numbers.groups[it->second];
    // Unlink the record from its group's list.
    std::uint32_t* link = &group.head;
    while (*link != 0 && *link != recno) link = &entries_[*link - 1].nextOfGroup[numbers.field];
    if (*link == recno) *link = entries_[recno - 1].nextOfGroup[numbers.field];
    // The next in order is not looked for here; FirstOf does that when a search needs it.
    if (group.first == recno) group.first = 0;
    if (group.head == 0) {
      // The last record of the number has left. The backwards key goes before exact.erase, because
      // it->second is still needed for it.
      numbers.backwards.Erase(BackwardsKey(digits), it->second);
      numbers.freeGroups.push_back(it->second);
      group = Group();
      numbers.exact.erase(it);
      --numbers.lengths[std::min(digits.size(), kMaxFilteredNumberLength)];
    }
  }
  if (!JoinIsCut(digits)) return;
  if (auto it = numbers.joinedCut.find(Joined(digits)); it != numbers.joinedCut.end()) {
    std::vector<std::uint32_t>& members = it->second.members;
    if (auto m = std::find(members.begin(), members.end(), recno); m != members.end()) {
      *m = members.back();
      members.pop_back();
    }
    if (it->second.first == recno) it->second.first = 0;
    if (members.empty()) numbers.joinedCut.erase(it);
  }
}

// An address without a number, or whose number holds no digit, matches
// nothing and is not indexed.
void NumberIndex::IndexRecord(std::uint32_t recno) {
  const Entry& entry = entries_[recno - 1];
  if (!entry.inTag) return;
  for (Numbers* numbers : {&telephones_, &faxes_}) {
    if (entry.has[numbers->field] && !entry.digits[numbers->field].empty()) {
      Index(*numbers, recno);
    }
  }
}

// Makes the same tests as IndexRecord, so it must run before the entry changes.
void NumberIndex::UnindexRecord(std::uint32_t recno) {
  const Entry& entry = entries_[recno - 1];
  if (!entry.inTag) return;
  for (Numbers* numbers : {&telephones_, &faxes_}) {
    if (entry.has[numbers->field] && !entry.digits[numbers->field].empty()) {
      Unindex(*numbers, recno);
    }
  }
}

// Old nextOfGroup links need no reset, since Index overwrites the link of each record it adds.
void NumberIndex::IndexAll() {
  telephones_ = Numbers(kTelephoneField);
  faxes_ = Numbers(kFaxField);
  for (std::uint32_t r = 1; r <= entries_.size(); ++r) IndexRecord(r);
}

// ---- Changes ----

void NumberIndex::SetAreaCode(const std::string& areaCode) {
  // JoinIsCut and Joined depend on the area code, so joinedCut is out of date after a change and
  // everything is indexed again.
  if (areaCode == areaCode_) return;
  areaCode_ = areaCode;
  IndexAll();
}

void NumberIndex::Append(const Record& record) {
  entries_.push_back(EntryOf(record));
  const auto recno = static_cast<std::uint32_t>(entries_.size());
  // The key must be in place before IndexRecord, which compares records through it.
  StoreKey(recno, record.key);
  IndexRecord(recno);
}

void NumberIndex::Replace(std::uint32_t recno, const Record& record) {
  // Has to come first: the new entry has empty links, and storing it earlier would break the list
  // of the old group.
  UnindexRecord(recno);
  entries_[recno - 1] = EntryOf(record);
  StoreKey(recno, record.key);
  IndexRecord(recno);
}

// The mark matters only to Pack; a marked record stays in the groups and is still found.
void NumberIndex::SetDeleted(std::uint32_t recno, bool deleted) {
  entries_[recno - 1].deleted = deleted;
}

void NumberIndex::SetInTag(std::uint32_t recno, bool inTag) {
  if (entries_[recno - 1].inTag == inTag) return;
  // Only one of the two calls does any work, since both return at once for a record outside the
  // tag: this one when the record leaves it, the one below when it enters.
  UnindexRecord(recno);
  entries_[recno - 1].inTag = inTag;
  IndexRecord(recno);
}

void NumberIndex::Pack() {
  std::size_t kept = 0;
  for (std::size_t r = 0; r < entries_.size(); ++r) {
    if (entries_[r].deleted) continue;
    // With record 2 of 3 marked, record 3 moves down to place 2, its key with it. Records before
    // the first marked one stay where they are.
    if (kept != r) {
      entries_[kept] = std::move(entries_[r]);
      std::copy_n(keys_.begin() + static_cast<std::ptrdiff_t>(r * keyWidth_), keyWidth_,
                  keys_.begin() + static_cast<std::ptrdiff_t>(kept * keyWidth_));
    }
    entries_[kept].inTag = true;
    ++kept;
  }
  entries_.resize(kept);
  keys_.resize(kept * keyWidth_);
  // The groups hold the former record numbers, so they are built anew.
  IndexAll();
}

// ---- Search ----

std::uint32_t NumberIndex::FindIn(Numbers& numbers, const std::string& number) {
  std::uint32_t first = 0;
  auto consider = [&](std::uint32_t r) {
    if (first == 0 || Before(r, first)) first = r;
  };
  auto lookUp = [&](const std::string& digits) {
    // Also turns away digits longer than a filtered number can be.
    if (!numbers.HasLength(digits.size())) return;
    if (auto it = numbers.exact.find(digits); it != numbers.exact.end()) {
      consider(FirstOf(numbers, numbers.groups[it->second]));
    }
  };
  // Equal.
  lookUp(number);
  if (!areaCode_.empty()) {
    if (number.starts_with(areaCode_) && number.size() <= kMaxFilteredNumberLength) {
      // A stored number that, with the area code in front, is this one.
      const std::string rest = number.substr(areaCode_.size());
      // With area code 030, a search for 0301234 also looks up 1234. A rest that begins with the
      // code again is passed over, as a stored number of that form is not joined with it.
      if (!rest.empty() && !rest.starts_with(areaCode_)) lookUp(rest);
      // Only a number of the full length can equal a join that was cut.
      if (number.size() == kMaxFilteredNumberLength) {
        if (auto it = numbers.joinedCut.find(number); it != numbers.joinedCut.end()) {
          consider(FirstOf(it->second));
        }
      }
    } else if (!number.starts_with(areaCode_)) {
      // This number with the area code in front.
      lookUp(Joined(number));
    }
  }
  if (number.size() > 2) {
    // Stored numbers that end this one (no stored number is longer than a
    // filtered number can be).
    const std::size_t longest = std::min(number.size() - 1, kMaxFilteredNumberLength);
    // For 1234 this looks up 4, 34 and 234; the whole number was looked up above.
    for (std::size_t length = 1; length <= longest; ++length) {
      if (numbers.HasLength(length)) lookUp(number.substr(number.size() - length));
    }
    // Stored numbers that this one ends: backwards, they begin with it and
    // go on (their key has no zero byte after it).
    if (numbers.Longest() <= number.size()) return first;
    const std::string reversed(number.rbegin(), number.rend());
    for (auto it = numbers.backwards.LowerBound(reversed, 0);
         it != numbers.backwards.End() && it.Key().starts_with(reversed); ++it) {
      // Searching 234 gives 432: a stored 1234 has the key 4321 and matches, while a stored 234
      // has a zero byte there and was already found as equal.
      if (it.Key()[reversed.size()] != '\0') consider(FirstOf(numbers, numbers.groups[it.Recno()]));
    }
  }
  return first;
}

std::uint32_t NumberIndex::Find(const std::string& number, int which) {
  if (number.empty()) return 0;
  std::uint32_t first = 0;
  for (auto [bit, numbers] : {std::pair{kTelephone, &telephones_}, std::pair{kFax, &faxes_}}) {
    if ((which & bit) == 0) continue;
    const std::uint32_t r = FindIn(*numbers, number);
    // With both bits set the earlier designation wins, whichever field matched; a telephone match
    // has no preference over a fax match.
    if (r != 0 && (first == 0 || Before(r, first))) first = r;
  }
  return first;
}

}  // namespace lumo
