#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// The MSNs of the extensions: per extension three slots of 20 bytes, the block
// the MSN commands of the device link move as a whole. Slot 0 is the outgoing
// MSN, which also rings for incoming calls unless it ends with "#" (outgoing
// only); slots 1 and 2 ring the extension for incoming calls only.
//
// Slot e,k sits at byte (3e + k) * 20, as in the block of the MSN commands
// (MsnBlock), and slots are read and written with the device's text codec: a
// slot holds up to 20 characters in the device's 8-bit code page
// (Windows-1252) and ends with a zero byte only when it is shorter. Texts in
// and out are UTF-8. Operations on an extension or slot
// outside the table do nothing and give an empty text or false.
class CMsnTable {
 public:
  static constexpr std::size_t kSlots = 3;
  static constexpr std::size_t kFieldSize = 20;
  static constexpr std::size_t kBytesPerExtension = kSlots * kFieldSize;

  explicit CMsnTable(std::size_t extensionCount = 4);

  std::size_t Count() const { return count_; }

  void Clear(std::size_t extension);
  void ClearAll();

  std::string GetMsn(std::size_t extension, std::size_t slot) const;
  // Slot 0 without its outgoing-only mark.
  std::string GetOutgoingMsn(std::size_t extension) const;
  // Copies up to 20 characters; an empty text empties the slot.
  bool SetMsn(std::size_t extension, std::size_t slot, std::string_view text);

  // Slot 0 is not empty and its last character is "#".
  bool IsOutgoingOnly(std::size_t extension) const;
  // On: appends "#" to a non-empty slot 0 without one. A full slot (20
  // characters) has no room for the mark and is left unchanged: false. Off:
  // removes a trailing "#". false also for an empty slot 0 when switching on.
  bool SetOutgoingOnly(std::size_t extension, bool on);

  // The whole block, Count() * 60 bytes.
  std::span<const std::uint8_t> Bytes() const { return block_; }
  // Takes a whole block of Count() * 60 bytes as it is; false (nothing
  // changed) for another size.
  bool Assign(std::span<const std::uint8_t> bytes);
  void CopyTo(std::uint8_t* buffer) const;

  bool operator==(const CMsnTable&) const = default;

 private:
  std::uint8_t* Field(std::size_t extension, std::size_t slot);
  const std::uint8_t* Field(std::size_t extension, std::size_t slot) const;
  static std::size_t FieldLength(const std::uint8_t* field);

  std::size_t count_;
  std::vector<std::uint8_t> block_;
};

}  // namespace lumo
