#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumo {

// The program's copy of the telephone system's 40 speed dial memories (dialled as
// 50..89): 40 slots of 20 bytes in one 800-byte block, slot 0 first. A slot holds a
// number of digits; a shorter number ends with a zero byte, a 20-digit number has
// none; a slot whose first byte is 0 is empty. The block is kept in a file of
// exactly these 800 bytes between runs.
class SpeedDialDirectory {
 public:
  static constexpr int kSlotCount = 40;
  static constexpr std::size_t kSlotSize = 20;
  static constexpr std::size_t kBlockSize = kSlotCount * kSlotSize;
  static constexpr int kFirstSpeedDialCode = 50;
  // First byte of an empty entry in what the device reports.
  static constexpr std::uint8_t kDeviceEmptyMark = 0xFF;

  using Block = std::array<std::uint8_t, kBlockSize>;
  using Entries = std::array<std::string, kSlotCount>;

  SpeedDialDirectory() = default;

  // Remembers the path and reads the file, creating an empty file when there is
  // none. A file that is not a speed dial file (a size other than 0 or 800 bytes,
  // or a slot holding something other than digits) is not read and will not be
  // overwritten by Save. Returns false when the file cannot be opened or read, or
  // is not a speed dial file; the block then keeps what it had.
  bool Load(const std::string& path);
  // Writes the 800 bytes to the file of the last Load, replacing it in one step so
  // that a crash never leaves half a file. False on any file error, without a path,
  // or when the file there is not a speed dial file.
  bool Save() const;
  const std::string& Path() const { return path_; }

  // The slot's number (empty for an empty slot or a slot outside 0..39).
  std::string GetNumber(int slot) const;
  // Cuts the number to its first 20 characters, keeps their digits and stores them;
  // an empty result empties the slot. The bytes after the number become 0.
  void SetNumber(int slot, const std::string& number);
  void ClearSlot(int slot);
  void ClearAll();
  bool IsUsed(int slot) const;

  // Lowest empty slot, or -1.
  int FirstFree() const;
  // Lowest empty slot in slot + 1 .. 39, or -1.
  int NextFreeAbove(int slot) const;
  // Highest empty slot in slot - 1 .. 0, or -1.
  int NextFreeBelow(int slot) const;
  // Lowest slot holding exactly the digits of the number, or -1 (never an empty slot).
  int FindSlot(const std::string& number) const;

  // The speed dial code of a slot (50..89).
  static int SpeedDialCode(int slot) { return kFirstSpeedDialCode + slot; }

  // Takes what ReadSpeedDials reported: 40 entries in slot order, each of up to 20
  // characters; an entry whose first byte is 255 (or that is empty) empties its slot,
  // any other is taken up to its first zero byte and stored as by SetNumber.
  void TakeFromDevice(const Entries& entries);
  // The same from the device's 800-byte block. False (and nothing changed) when the
  // block does not have 800 bytes.
  bool TakeFromDevice(std::span<const std::uint8_t> block);

  // What WriteSpeedDials sends: the 800 bytes as they are.
  const Block& GetBlock() const { return block_; }
  // The same as 40 entries of 20 bytes each, in slot order.
  Entries GetEntries() const;

 private:
  static bool IsValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
  std::uint8_t* SlotData(int slot) { return block_.data() + slot * kSlotSize; }
  const std::uint8_t* SlotData(int slot) const { return block_.data() + slot * kSlotSize; }
  void StoreDigits(int slot, const std::string& digits);
  static bool IsSpeedDialBlock(std::span<const std::uint8_t> block);

  Block block_{};
  std::string path_;
  // Load found a file of another kind at path_: Save leaves it alone.
  bool foreignFile_ = false;
};

}  // namespace lumo
