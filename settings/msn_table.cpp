/*
 * Stores the MSN slots of all extensions in one flat byte block. Access to a single slot goes
 * through Field, which checks both indexes and gives a null pointer outside the table; Assign,
 * CopyTo and ClearAll work on the whole block. The outgoing-only state has no storage of its own
 * but is a "#" at the end of slot 0, so a new text for slot 0 also decides the mark, and
 * SetOutgoingOnly belongs after SetMsn.
 */
#include "settings/msn_table.h"

#include <algorithm>

#include "device_link/device_text.h"
#include "device_link/msn_block.h"

namespace lumo {

CMsnTable::CMsnTable(std::size_t extensionCount)
    : count_(extensionCount), block_(extensionCount * kBytesPerExtension, 0) {}

std::uint8_t* CMsnTable::Field(std::size_t extension, std::size_t slot) {
  if (extension >= count_ || slot >= kSlots) return nullptr;
  return block_.data() + MsnFieldOffset(extension, slot);
}

const std::uint8_t* CMsnTable::Field(std::size_t extension, std::size_t slot) const {
  // The cast only reuses the address calculation; the result is const again and nothing is
  // written.
  return const_cast<CMsnTable*>(this)->Field(extension, slot);
}

std::size_t CMsnTable::FieldLength(const std::uint8_t* field) {
  // A full slot has no zero byte; the search then stops at its end and gives 20.
  return static_cast<std::size_t>(std::find(field, field + kFieldSize, 0) - field);
}

void CMsnTable::Clear(std::size_t extension) {
  // The three slots of an extension are adjacent, so one fill from slot 0 covers them: bytes 60 to
  // 119 for extension 1.
  if (std::uint8_t* field = Field(extension, 0)) std::fill_n(field, kBytesPerExtension, 0);
}

void CMsnTable::ClearAll() {
  std::fill(block_.begin(), block_.end(), 0);
}

std::string CMsnTable::GetMsn(std::size_t extension, std::size_t slot) const {
  const std::uint8_t* field = Field(extension, slot);
  if (!field) return {};
  return DecodeDeviceText(field, kFieldSize);
}

std::string CMsnTable::GetOutgoingMsn(std::size_t extension) const {
  std::string msn = GetMsn(extension, 0);
  if (!msn.empty() && msn.back() == '#') msn.pop_back();
  return msn;
}

bool CMsnTable::SetMsn(std::size_t extension, std::size_t slot, std::string_view text) {
  std::uint8_t* field = Field(extension, slot);
  if (!field) return false;
  EncodeDeviceText(std::string(text), field, kFieldSize);
  return true;
}

bool CMsnTable::IsOutgoingOnly(std::size_t extension) const {
  const std::uint8_t* field = Field(extension, 0);
  if (!field) return false;
  std::size_t length = FieldLength(field);
  return length > 0 && field[length - 1] == '#';
}

bool CMsnTable::SetOutgoingOnly(std::size_t extension, bool on) {
  std::uint8_t* field = Field(extension, 0);
  if (!field) return false;
  std::size_t length = FieldLength(field);
  bool marked = length > 0 && field[length - 1] == '#';
  if (!on) {
    // A zero in place of the mark shortens the text by one, in a full slot too.
    if (marked) field[length - 1] = 0;
    return true;
  }
  if (marked) return true;
  if (length == 0 || length == kFieldSize) return false;
  // A text of 19 characters takes the mark in the last byte and then has no ending zero, which
  // FieldLength allows for.
  field[length] = '#';
  return true;
}

bool CMsnTable::Assign(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != block_.size()) return false;
  std::copy(bytes.begin(), bytes.end(), block_.begin());
  return true;
}

// The buffer must have room for the whole block, Count() * 60 bytes; no size is checked here.
void CMsnTable::CopyTo(std::uint8_t* buffer) const {
  std::copy(block_.begin(), block_.end(), buffer);
}

}  // namespace lumo
