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
  // Why Load left the file alone (Save then does not write it either).
  enum class FileProblem {
    kNone,
    kOtherBytes,  // bytes other than digits, NULs and blanks
    kTooLong,     // more than 800 bytes
  };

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
  // none. A shorter file (a truncated one) is read for what it holds when it
  // holds only digits, NULs and blanks: its bytes replace the start of the
  // block, the rest keeps what it had (empty at start).
  // In an 800-byte file a slot's number (up to its first NUL) must hold only
  // digits and blanks, and what follows its NUL is not looked at. Blanks are
  // dropped from the numbers. Any other file is not a speed dial file: it is
  // not read and will not be overwritten by Save (Problem says why). Returns
  // false when the file cannot be opened or read, or is not a speed dial
  // file; the block then keeps what it had.
  bool Load(const std::string& path);
  FileProblem Problem() const { return problem_; }
  // The 0-based offset of the first byte that made the file kOtherBytes.
  std::size_t ProblemOffset() const { return problemOffset_; }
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
  // The offset of the first byte that keeps the bytes from being a speed dial
  // file (of their size, at most 800), or npos.
  static std::size_t ForeignByte(std::span<const std::uint8_t> bytes);

  Block block_{};
  std::string path_;
  // Load found a file of another kind at path_: Save leaves it alone.
  FileProblem problem_ = FileProblem::kNone;
  std::size_t problemOffset_ = 0;
};

}  // namespace lumo
