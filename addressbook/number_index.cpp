#include "addressbook/number_index.h"

#include <algorithm>

#include "dialing/number_filter.h"

namespace lumo {

namespace {

std::string Backwards(const std::string& text) {
  return std::string(text.rbegin(), text.rend());
}

}  // namespace

void NumberIndex::Clear() {
  records_.clear();
  for (Numbers* numbers : {&telephones_, &faxes_}) *numbers = Numbers();
}

// ---- Groups ----

// Designation order: the key bytes (unsigned), then the record number.
bool NumberIndex::Before(std::uint32_t a, std::uint32_t b) const {
  const int c = records_[a - 1].key.compare(records_[b - 1].key);
  return c < 0 || (c == 0 && a < b);
}

void NumberIndex::Add(Group& group, std::uint32_t recno) {
  const bool wasEmpty = group.members.empty();
  group.members.push_back(recno);
  if (wasEmpty || (group.first != 0 && Before(recno, group.first))) group.first = recno;
}

bool NumberIndex::Remove(Group& group, std::uint32_t recno) {
  auto it = std::find(group.members.begin(), group.members.end(), recno);
  if (it != group.members.end()) {
    *it = group.members.back();
    group.members.pop_back();
  }
  if (group.first == recno) group.first = 0;
  return !group.members.empty();
}

std::uint32_t NumberIndex::FirstOf(Group& group) {
  if (group.first == 0) {
    for (std::uint32_t r : group.members) {
      if (group.first == 0 || Before(r, group.first)) group.first = r;
    }
  }
  return group.first;
}

// ---- Indexing ----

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

std::size_t NumberIndex::Numbers::Longest() const {
  for (std::size_t length = lengths.size(); length-- > 0;) {
    if (lengths[length] != 0) return length;
  }
  return 0;
}

void NumberIndex::Index(Numbers& numbers, const std::string& digits, std::uint32_t recno) {
  auto [it, added] = numbers.exact.try_emplace(digits);
  if (added) {
    numbers.backwards.emplace(Backwards(digits), &it->second);
    ++numbers.lengths[std::min(digits.size(), kMaxFilteredNumberLength)];
  }
  Add(it->second, recno);
  if (JoinIsCut(digits)) Add(numbers.joinedCut[Joined(digits)], recno);
}

void NumberIndex::Unindex(Numbers& numbers, const std::string& digits, std::uint32_t recno) {
  if (auto it = numbers.exact.find(digits); it != numbers.exact.end()) {
    if (!Remove(it->second, recno)) {
      numbers.backwards.erase(Backwards(digits));
      numbers.exact.erase(it);
      --numbers.lengths[std::min(digits.size(), kMaxFilteredNumberLength)];
    }
  }
  if (!JoinIsCut(digits)) return;
  if (auto it = numbers.joinedCut.find(Joined(digits)); it != numbers.joinedCut.end()) {
    if (!Remove(it->second, recno)) numbers.joinedCut.erase(it);
  }
}

// An address without a number, or whose number holds no digit, matches
// nothing and is not indexed.
void NumberIndex::IndexRecord(std::uint32_t recno) {
  const Record& r = records_[recno - 1];
  if (!r.inTag) return;
  if (r.hasTelephone && !r.telephone.empty()) Index(telephones_, r.telephone, recno);
  if (r.hasFax && !r.fax.empty()) Index(faxes_, r.fax, recno);
}

void NumberIndex::UnindexRecord(std::uint32_t recno) {
  const Record& r = records_[recno - 1];
  if (!r.inTag) return;
  if (r.hasTelephone && !r.telephone.empty()) Unindex(telephones_, r.telephone, recno);
  if (r.hasFax && !r.fax.empty()) Unindex(faxes_, r.fax, recno);
}

void NumberIndex::IndexAll() {
  for (Numbers* numbers : {&telephones_, &faxes_}) *numbers = Numbers();
  for (std::uint32_t r = 1; r <= records_.size(); ++r) IndexRecord(r);
}

// ---- Changes ----

void NumberIndex::SetAreaCode(const std::string& areaCode) {
  if (areaCode == areaCode_) return;
  areaCode_ = areaCode;
  IndexAll();
}

void NumberIndex::Append(Record record) {
  records_.push_back(std::move(record));
  IndexRecord(static_cast<std::uint32_t>(records_.size()));
}

void NumberIndex::Replace(std::uint32_t recno, Record record) {
  UnindexRecord(recno);
  records_[recno - 1] = std::move(record);
  IndexRecord(recno);
}

void NumberIndex::SetDeleted(std::uint32_t recno, bool deleted) {
  records_[recno - 1].deleted = deleted;
}

void NumberIndex::SetInTag(std::uint32_t recno, bool inTag) {
  if (records_[recno - 1].inTag == inTag) return;
  UnindexRecord(recno);
  records_[recno - 1].inTag = inTag;
  IndexRecord(recno);
}

void NumberIndex::Pack() {
  std::erase_if(records_, [](const Record& r) { return r.deleted; });
  for (Record& r : records_) r.inTag = true;
  IndexAll();
}

// ---- Search ----

std::uint32_t NumberIndex::FindIn(Numbers& numbers, const std::string& number) {
  std::uint32_t first = 0;
  auto consider = [&](Group& group) {
    const std::uint32_t r = FirstOf(group);
    if (first == 0 || Before(r, first)) first = r;
  };
  auto lookUp = [&](const std::string& digits) {
    if (!numbers.HasLength(digits.size())) return;
    if (auto it = numbers.exact.find(digits); it != numbers.exact.end()) consider(it->second);
  };
  // Equal.
  lookUp(number);
  if (!areaCode_.empty()) {
    if (number.starts_with(areaCode_) && number.size() <= kMaxFilteredNumberLength) {
      // A stored number that, with the area code in front, is this one.
      const std::string rest = number.substr(areaCode_.size());
      if (!rest.empty() && !rest.starts_with(areaCode_)) lookUp(rest);
      if (number.size() == kMaxFilteredNumberLength) {
        if (auto it = numbers.joinedCut.find(number); it != numbers.joinedCut.end()) {
          consider(it->second);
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
    for (std::size_t length = 1; length <= longest; ++length) {
      if (numbers.HasLength(length)) lookUp(number.substr(number.size() - length));
    }
    // Stored numbers that this one ends: backwards, they begin with it.
    if (numbers.Longest() <= number.size()) return first;
    const std::string reversed = Backwards(number);
    for (auto it = numbers.backwards.lower_bound(reversed);
         it != numbers.backwards.end() && it->first.starts_with(reversed); ++it) {
      if (it->first.size() > reversed.size()) consider(*it->second);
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
    if (r != 0 && (first == 0 || Before(r, first))) first = r;
  }
  return first;
}

}  // namespace lumo
