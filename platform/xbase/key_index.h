#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumo::xbase {

// The ordered entries of one index tag: the key bytes of each record (the
// key field as it stands in the file, in the table's code page, always the
// field's full width) with the record number, ascending by key bytes
// (unsigned) and then by record number. A unique tag holds each key at most
// once.
//
// The entries lie in a compact array of fixed-size slots (key, then the
// record number as a native u32), cut into blocks of a few kilobytes so that
// an insertion moves one block's tail instead of the whole array; a second
// array holds the first entry of every block for the search. A million
// 16-byte keys take about 20 MB.
class KeyIndex {
 public:
  class Iterator {
   public:
    Iterator() = default;
    std::string_view Key() const;
    std::uint32_t Recno() const;
    Iterator& operator++();
    Iterator& operator--();
    bool operator==(const Iterator& other) const {
      return block_ == other.block_ && slot_ == other.slot_;
    }

   private:
    friend class KeyIndex;
    Iterator(const KeyIndex* index, std::size_t block, std::size_t slot)
        : index_(index), block_(block), slot_(slot) {}
    const KeyIndex* index_ = nullptr;
    std::size_t block_ = 0;
    std::size_t slot_ = 0;
  };

  KeyIndex(std::size_t keyWidth, bool unique);

  bool Unique() const { return unique_; }
  std::size_t KeyWidth() const { return width_; }
  std::size_t Size() const { return size_; }
  Iterator Begin() const { return Iterator(this, 0, 0); }
  Iterator End() const { return Iterator(this, blocks_.size(), 0); }

  // Replaces the entries with one per record: keys holds the key of record r
  // at (r - 1) x KeyWidth(), for r = 1..count. A unique tag keeps the lowest
  // record number of each key and leaves the others out, as a unique index
  // over a table with duplicate keys does.
  void Build(const std::uint8_t* keys, std::uint32_t count);
  // Takes the record numbers in their stored order, the keys laid out as for
  // Build. Returns false, leaving the index empty, when a record number is out
  // of range or the entries are not strictly ascending (or a unique tag holds
  // a key twice).
  bool Adopt(const std::uint8_t* keys, std::uint32_t count, std::span<const std::uint32_t> order);

  bool HasKey(std::string_view key) const;
  // key is KeyWidth() bytes. False (nothing inserted) when the tag is unique
  // and holds the key already.
  bool Insert(std::string_view key, std::uint32_t recno);
  void Erase(std::string_view key, std::uint32_t recno);
  Iterator Find(std::string_view key, std::uint32_t recno) const;
  // The first entry not below (key, recno); key may be shorter than the
  // width (a prefix sorts before every key it begins).
  Iterator LowerBound(std::string_view key, std::uint32_t recno) const;

  // Order-independent checksum of (record number, key) pairs, so that it can
  // be kept up to date entry by entry: the sum of EntryHash over all records.
  static std::uint64_t EntryHash(std::uint32_t recno, std::string_view key);

 private:
  using Block = std::vector<std::uint8_t>;  // whole slots

  std::size_t SlotsIn(const Block& block) const { return block.size() / stride_; }
  const std::uint8_t* SlotAt(const Block& block, std::size_t slot) const {
    return block.data() + slot * stride_;
  }
  std::uint32_t RecnoOf(const std::uint8_t* slot) const;
  void WriteSlot(std::uint8_t* slot, const std::uint8_t* key, std::uint32_t recno) const;
  // <0, 0, >0 as the slot compares with (key, recno).
  int Compare(const std::uint8_t* slot, std::string_view key, std::uint32_t recno) const;
  // The block that holds (or would hold) the first entry not below (key, recno).
  std::size_t BlockFor(std::string_view key, std::uint32_t recno) const;
  std::size_t SlotIn(const Block& block, std::string_view key, std::uint32_t recno) const;
  // Appends entries in order while the index is built; blocks are filled whole.
  void PushBack(const std::uint8_t* key, std::uint32_t recno);
  void RefreshFirst(std::size_t block);
  // True, with the place, when the entry goes right after the last one inserted.
  bool AfterLastInsert(std::string_view key, std::uint32_t recno, std::size_t* block,
                       std::size_t* slot) const;
  void Clear();

  std::size_t width_;
  std::size_t stride_;
  std::size_t blockSlots_;
  bool unique_;
  std::size_t size_ = 0;
  std::vector<Block> blocks_;
  std::vector<std::uint8_t> firsts_;  // the first slot of every block
  // Where the last insertion went: calls of one day are stored one after the
  // other and their keys follow each other, so the next one mostly goes
  // right behind it, found without a search.
  bool lastValid_ = false;
  std::size_t lastBlock_ = 0;
  std::size_t lastSlot_ = 0;
};

}  // namespace lumo::xbase
