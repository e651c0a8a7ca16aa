#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::xbase {

// The ordered entries of one index tag: the key bytes of each record (the
// key field as it stands in the file, in the table's code page) with the
// record number, ascending by key bytes (unsigned) and then by record number.
// A unique tag holds each key at most once.
class KeyIndex {
 public:
  struct Entry {
    std::string key;
    std::uint32_t recno = 0;
  };
  struct EntryLess {
    bool operator()(const Entry& a, const Entry& b) const {
      int c = a.key.compare(b.key);
      return c < 0 || (c == 0 && a.recno < b.recno);
    }
  };
  using Set = std::set<Entry, EntryLess>;
  using Iterator = Set::const_iterator;

  explicit KeyIndex(bool unique) : unique_(unique) {}

  bool Unique() const { return unique_; }
  std::size_t Size() const { return entries_.size(); }
  Iterator Begin() const { return entries_.begin(); }
  Iterator End() const { return entries_.end(); }

  // Replaces the entries. A unique tag keeps the lowest record number of each
  // key and leaves the others out, as a unique index over a table with
  // duplicate keys does.
  void Build(std::vector<Entry> entries);
  // Takes entries already in order (as stored in the index file). Returns
  // false, leaving the index empty, when they are not strictly ascending or a
  // unique tag holds a key twice.
  bool Adopt(std::vector<Entry> sorted);

  bool HasKey(std::string_view key) const;
  // False (nothing inserted) when the tag is unique and holds the key already.
  bool Insert(std::string key, std::uint32_t recno);
  void Erase(const std::string& key, std::uint32_t recno);
  Iterator Find(const std::string& key, std::uint32_t recno) const;
  // The first entry not below (key, recno).
  Iterator LowerBound(const std::string& key, std::uint32_t recno) const;

  // Order-independent checksum of (record number, key) pairs, so that it can
  // be kept up to date entry by entry: the sum of EntryHash over all records.
  static std::uint64_t EntryHash(std::uint32_t recno, std::string_view key);

 private:
  bool unique_;
  Set entries_;
};

}  // namespace lumo::xbase
