/*
 * Keeps (key, record number) entries sorted in blocks of fixed-size slots. Build sorts a table's
 * keys and Adopt checks an order given to it; both fill the blocks through PushBack. A search
 * bisects firsts_ in BlockFor, then one block in SlotIn, and Insert first tries the place behind
 * the previous insertion. Between calls no block is empty, firsts_ mirrors slot 0 of each block,
 * and lastBlock_ and lastSlot_ name a real entry while lastValid_ is set. Insert and Erase move
 * slots, so iterators and key views taken earlier must not be used afterwards.
 */
#include "platform/xbase/key_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumo::xbase {

namespace {

// A block holds about this many bytes of slots: an insertion moves half of
// one on average.
constexpr std::size_t kBlockBytes = 4096;
// 16-byte keys give 20-byte slots and 4096 / 20 = 204 slots a block. This minimum takes over once
// a slot is longer than 512 bytes.
constexpr std::size_t kMinBlockSlots = 8;

// The first eight key bytes as a big-endian number: comparing two of them
// compares those bytes unsigned, which settles most comparisons of a build.
std::uint64_t Prefix(const std::uint8_t* key, std::size_t width) {
  std::uint64_t prefix = 0;
  // Keys under eight bytes are filled up with zeros on the right: "AB" gives 0x4142000000000000.
  // All keys of an index have one width, so the filling can't change their order.
  for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < width ? key[i] : 0);
  return prefix;
}

}  // namespace

// ---- Iterator ----

std::string_view KeyIndex::Iterator::Key() const {
  const std::uint8_t* slot = index_->SlotAt(index_->blocks_[block_], slot_);
  return std::string_view(reinterpret_cast<const char*>(slot), index_->width_);
}

std::uint32_t KeyIndex::Iterator::Recno() const {
  return index_->RecnoOf(index_->SlotAt(index_->blocks_[block_], slot_));
}

// Leaving the last slot of the last block gives (blocks_.size(), 0), which is End(). Must not be
// called on End() itself.
KeyIndex::Iterator& KeyIndex::Iterator::operator++() {
  if (++slot_ == index_->SlotsIn(index_->blocks_[block_])) {
    ++block_;
    slot_ = 0;
  }
  return *this;
}

// Works from End(), where it steps back to the last entry. Must not be called on Begin(), as there
// is no block before it.
KeyIndex::Iterator& KeyIndex::Iterator::operator--() {
  if (slot_ == 0) {
    --block_;
    slot_ = index_->SlotsIn(index_->blocks_[block_]);
  }
  --slot_;
  return *this;
}

// ---- Slots ----

KeyIndex::KeyIndex(std::size_t keyWidth, bool unique)
    : width_(keyWidth),
      stride_(keyWidth + sizeof(std::uint32_t)),
      blockSlots_(std::max(kMinBlockSlots, kBlockBytes / stride_)),
      unique_(unique) {}

std::uint32_t KeyIndex::RecnoOf(const std::uint8_t* slot) const {
  std::uint32_t recno;
  // Copied rather than read through a pointer, because a record number behind an odd key width is
  // not aligned.
  std::memcpy(&recno, slot + width_, sizeof recno);
  return recno;
}

void KeyIndex::WriteSlot(std::uint8_t* slot, const std::uint8_t* key, std::uint32_t recno) const {
  std::memcpy(slot, key, width_);
  std::memcpy(slot + width_, &recno, sizeof recno);
}

// Eight bytes at a time as big-endian numbers, which compare as the bytes do
// (unsigned); the rest byte by byte.
int KeyIndex::Compare(const std::uint8_t* slot, std::string_view key, std::uint32_t recno) const {
  const std::size_t n = std::min(width_, key.size());
  const auto* other = reinterpret_cast<const std::uint8_t*>(key.data());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, slot + i, 8);
    std::memcpy(&b, other + i, 8);
    // Equality doesn't depend on byte order, so the swap is paid only for the one pair that
    // decides.
    if (a != b) {
      if constexpr (std::endian::native == std::endian::little) {
        a = __builtin_bswap64(a);
        b = __builtin_bswap64(b);
      }
      return a < b ? -1 : 1;
    }
  }
  if (i < n) {
    if (int c = std::memcmp(slot + i, other + i, n - i); c != 0) return c;
  }
  // All shared bytes are equal here, and the shorter side sorts first: slot "ABCD" against key
  // "AB" gives 1. The record number plays no part then.
  if (key.size() != width_) return key.size() < width_ ? 1 : -1;
  const std::uint32_t own = RecnoOf(slot);
  return own < recno ? -1 : (own > recno ? 1 : 0);
}

// With blocks starting at 10, 20 and 30, a search for 25 gives block 1. One for 20 gives block 0,
// where SlotIn then returns the end and LowerBound moves on to block 1. An empty index also gives
// 0, so callers must rule that out first.
std::size_t KeyIndex::BlockFor(std::string_view key, std::uint32_t recno) const {
  // The number of blocks whose first entry lies below (key, recno); the entry
  // sought is in the last of them, or first in the block after it.
  std::size_t low = 0;
  std::size_t high = blocks_.size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (Compare(firsts_.data() + mid * stride_, key, recno) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low == 0 ? 0 : low - 1;
}

std::size_t KeyIndex::SlotIn(const Block& block, std::string_view key, std::uint32_t recno) const {
  std::size_t low = 0;
  std::size_t high = SlotsIn(block);
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (Compare(SlotAt(block, mid), key, recno) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Needed after each change of a block's slot 0, or BlockFor would search by a stale entry. The
// room in firsts_ must exist already.
void KeyIndex::RefreshFirst(std::size_t block) {
  std::memcpy(firsts_.data() + block * stride_, blocks_[block].data(), stride_);
}

void KeyIndex::Clear() {
  blocks_.clear();
  firsts_.clear();
  size_ = 0;
  lastValid_ = false;
}

bool KeyIndex::AfterLastInsert(std::string_view key, std::uint32_t recno, std::size_t* block,
                               std::size_t* slot) const {
  if (!lastValid_) return false;
  const Block& last = blocks_[lastBlock_];
  if (Compare(SlotAt(last, lastSlot_), key, recno) >= 0) return false;
  const std::uint8_t* next = nullptr;
  if (lastSlot_ + 1 < SlotsIn(last)) {
    next = SlotAt(last, lastSlot_ + 1);
  } else if (lastBlock_ + 1 < blocks_.size()) {
    next = firsts_.data() + (lastBlock_ + 1) * stride_;
  }
  // An equal entry refuses the shortcut too. With no next entry, the new one goes at the very end
  // of the index.
  if (next != nullptr && Compare(next, key, recno) <= 0) return false;
  *block = lastBlock_;
  *slot = lastSlot_ + 1;
  return true;
}

// Does no comparing: the caller must pass entries in ascending order.
void KeyIndex::PushBack(const std::uint8_t* key, std::uint32_t recno) {
  if (blocks_.empty() || SlotsIn(blocks_.back()) == blockSlots_) {
    blocks_.emplace_back().reserve(blockSlots_ * stride_);
    firsts_.resize(firsts_.size() + stride_);
  }
  Block& block = blocks_.back();
  block.resize(block.size() + stride_);
  WriteSlot(block.data() + block.size() - stride_, key, recno);
  if (SlotsIn(block) == 1) RefreshFirst(blocks_.size() - 1);
  ++size_;
}

// ---- Building ----

void KeyIndex::Build(const std::uint8_t* keys, std::uint32_t count) {
  Clear();
  struct Sortable {
    std::uint64_t prefix;
    std::uint32_t recno;
  };
  std::vector<Sortable> entries(count);
  for (std::uint32_t r = 1; r <= count; ++r) {
    entries[r - 1] = {Prefix(keys + static_cast<std::size_t>(r - 1) * width_, width_), r};
  }
  auto key = [&](std::uint32_t r) { return keys + static_cast<std::size_t>(r - 1) * width_; };
  const std::size_t rest = width_ > 8 ? width_ - 8 : 0;
  std::sort(entries.begin(), entries.end(), [&](const Sortable& a, const Sortable& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // Equal prefixes settle keys of up to eight bytes completely, so only longer ones go back to
    // the key bytes.
    if (rest > 0) {
      if (int c = std::memcmp(key(a.recno) + 8, key(b.recno) + 8, rest); c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  const std::uint8_t* last = nullptr;
  for (const Sortable& e : entries) {
    const std::uint8_t* k = key(e.recno);
    // Sorted by key, then record number: the first of equal keys is the lowest record.
    if (unique_ && last != nullptr && std::memcmp(last, k, width_) == 0) continue;
    // In a unique tag, records 1 "B", 2 "A" and 3 "B" leave the entries (A, 2) and (B, 1).
    PushBack(k, e.recno);
    last = k;
  }
}

bool KeyIndex::Adopt(const std::uint8_t* keys, std::uint32_t count,
                     std::span<const std::uint32_t> order) {
  Clear();
  const std::uint8_t* lastKey = nullptr;
  std::uint32_t lastRecno = 0;
  for (std::uint32_t r : order) {
    // Must come before the key address is formed, since r - 1 would wrap for 0. An order with
    // fewer entries than count is accepted.
    if (r == 0 || r > count) {
      Clear();
      return false;
    }
    const std::uint8_t* k = keys + static_cast<std::size_t>(r - 1) * width_;
    if (lastKey != nullptr) {
      const int c = std::memcmp(lastKey, k, width_);
      // Equal keys need rising record numbers, so a record listed twice in a row fails as well.
      if (c > 0 || (c == 0 && (unique_ || lastRecno >= r))) {
        Clear();
        return false;
      }
    }
    PushBack(k, r);
    lastKey = k;
    lastRecno = r;
  }
  return true;
}

// ---- Changes and search ----

KeyIndex::Iterator KeyIndex::LowerBound(std::string_view key, std::uint32_t recno) const {
  if (blocks_.empty()) return End();
  const std::size_t b = BlockFor(key, recno);
  const std::size_t slot = SlotIn(blocks_[b], key, recno);
  // The entry sought is then the first of the next block, or End() when b is the last block.
  if (slot == SlotsIn(blocks_[b])) return Iterator(this, b + 1, 0);
  return Iterator(this, b, slot);
}

KeyIndex::Iterator KeyIndex::Find(std::string_view key, std::uint32_t recno) const {
  Iterator it = LowerBound(key, recno);
  if (it == End() || Compare(SlotAt(blocks_[it.block_], it.slot_), key, recno) != 0) return End();
  return it;
}

bool KeyIndex::HasKey(std::string_view key) const {
  // Record numbers start at 1, so 0 sorts before every real entry of the key and the search lands
  // on its first one.
  Iterator it = LowerBound(key, 0);
  return it != End() && it.Key() == key;
}

bool KeyIndex::Insert(std::string_view key, std::uint32_t recno) {
  if (key.size() != width_) return false;
  if (unique_ && HasKey(key)) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  if (blocks_.empty()) {
    PushBack(bytes, recno);
    lastValid_ = true;
    lastBlock_ = lastSlot_ = 0;
    return true;
  }
  std::size_t b = 0;
  std::size_t slot = 0;
  // The search is needed only when the entry doesn't fit right behind the last one inserted.
  if (!AfterLastInsert(key, recno, &b, &slot)) {
    b = BlockFor(key, recno);
    slot = SlotIn(blocks_[b], key, recno);
  }
  Block& block = blocks_[b];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(slot * stride_), stride_, 0);
  WriteSlot(block.data() + slot * stride_, bytes, recno);
  if (slot == 0) RefreshFirst(b);
  ++size_;
  if (SlotsIn(block) > blockSlots_) {
    // Split: the upper half becomes a block of its own after this one.
    const std::size_t keepSlots = SlotsIn(block) / 2;
    // A block of 204 slots splits on reaching 205: 102 stay and 103 move to the new block.
    const std::size_t keep = keepSlots * stride_;
    Block upper(block.begin() + static_cast<std::ptrdiff_t>(keep), block.end());
    block.resize(keep);
    // May move the blocks in memory, so the reference block must not be used from here on.
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
    firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>((b + 1) * stride_), stride_, 0);
    RefreshFirst(b + 1);
    // Follows the new entry into the upper half: with 102 slots kept, slot 150 becomes slot 48 of
    // the next block.
    if (slot >= keepSlots) {
      ++b;
      slot -= keepSlots;
    }
  }
  lastValid_ = true;
  lastBlock_ = b;
  lastSlot_ = slot;
  return true;
}

void KeyIndex::Erase(std::string_view key, std::uint32_t recno) {
  Iterator it = Find(key, recno);
  if (it == End()) return;
  // The remembered place may shift or vanish with the erased slot, so the next Insert has to
  // search.
  lastValid_ = false;
  Block& block = blocks_[it.block_];
  const auto from = block.begin() + static_cast<std::ptrdiff_t>(it.slot_ * stride_);
  block.erase(from, from + static_cast<std::ptrdiff_t>(stride_));
  --size_;
  // An empty block has to go, together with its slot in firsts_, because the iterators and
  // RefreshFirst count on a first entry. Blocks that are merely short are not merged.
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(it.block_));
    const auto first = firsts_.begin() + static_cast<std::ptrdiff_t>(it.block_ * stride_);
    firsts_.erase(first, first + static_cast<std::ptrdiff_t>(stride_));
  } else if (it.slot_ == 0) {
    RefreshFirst(it.block_);
  }
}

// The sum over records wraps modulo 2^64, so a changed key is accounted for by subtracting its old
// hash and adding the new one. Index files store that sum, so a change to this function makes
// stored checksums stop matching.
std::uint64_t KeyIndex::EntryHash(std::uint32_t recno, std::string_view key) {
  // FNV-1a over the key, mixed with the record number by a splitmix64 finaliser.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // The multiplier is odd, so different record numbers give different products, and the same key
  // under two records hashes differently.
  h ^= static_cast<std::uint64_t>(recno) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

}  // namespace lumo::xbase
