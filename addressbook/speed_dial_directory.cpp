/*
 * Keeps the speed dial numbers in one block in memory and moves them between a file, the device's
 * entries and callers that set or look up slots. Numbers from the file and from the device are
 * filtered and end in StoreDigits, whose zero-filled slots are what GetNumber, IsUsed and the
 * free-slot searches rely on. Load has to come before Save, since it sets the path and records in
 * problem_ whether the file there may be replaced. Changes stay in memory until Save is called.
 */
#include "addressbook/speed_dial_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dialing/number_filter.h"
#include "platform/code_page.h"
#include "platform/temporary_file.h"
#include "platform/trace.h"

namespace lumo {

namespace {

// read may deliver less than asked, so it is repeated from where it stopped. A file that ends
// before size bytes counts as a failure, just as an error does.
bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Repeats partial writes until the whole block is out; an interrupted call is tried again and
// moves nothing forward.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The slot's characters up to its first zero byte (at most 20).
std::string SlotText(const std::uint8_t* slot, std::size_t size) {
  const std::uint8_t* end = std::find(slot, slot + size, std::uint8_t{0});
  return std::string(slot, end);
}

// O_EXCL makes this fail if another process created the file in the meantime, instead of taking
// over that file.
bool CreateEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return close(fd) == 0;
}

}  // namespace

bool IsDigitOrBlank(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || byte == ' ';
}

// A short file is checked byte by byte with NULs allowed anywhere; a full block is checked slot by
// slot, each up to its first NUL. With "12x" in slot 2 the result is 2 * 20 + 2 = 42.
std::size_t SpeedDialDirectory::ForeignByte(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBlockSize) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != 0 && !IsDigitOrBlank(bytes[i])) return i;
    }
    return std::string::npos;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::size_t first = slot * kSlotSize;
    const std::string text = SlotText(bytes.data() + first, kSlotSize);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!IsDigitOrBlank(static_cast<std::uint8_t>(text[i]))) return first + i;
    }
  }
  return std::string::npos;
}

bool SpeedDialDirectory::Load(const std::string& path) {
  // The path and a clean problem state are set before anything can fail, so the result of an
  // earlier Load does not linger.
  path_ = path;
  problem_ = FileProblem::kNone;
  problemOffset_ = 0;
  // Saves that a crash ended leave their temporary files behind; only those
  // whose writer has ended go (see TemporaryFile).
  TemporaryFile::RemoveStale(path);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return false;
    // The first run: the directory starts empty and is filled from the device.
    return CreateEmptyFile(path);
  }
  struct stat info {};
  // Opening a directory for reading can succeed, so a regular file is asked for explicitly.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Reading goes into a copy of the block: a failure leaves block_ untouched, and the bytes past a
  // short file's end are already the old ones.
  Block loaded = block_;
  const std::size_t size = ok ? static_cast<std::size_t>(info.st_size) : 0;
  // The size is checked before ReadAll, which would otherwise write past the end of the 800-byte
  // copy.
  if (ok && size > kBlockSize) {
    Trace("Speed dial file %s has %zu bytes, more than %zu: left alone", path.c_str(), size,
          kBlockSize);
    problem_ = FileProblem::kTooLong;
    ok = false;
  }
  if (ok) ok = ReadAll(fd, loaded.data(), size);
  close(fd);
  if (!ok) return false;
  const std::size_t foreign = ForeignByte(std::span(loaded).first(size));
  if (foreign != std::string::npos) {
    Trace("Speed dial file %s holds something other than numbers (byte %zu): left alone",
          path.c_str(), foreign);
    problem_ = FileProblem::kOtherBytes;
    problemOffset_ = foreign;
    return false;
  }
  // What the file holds replaces the start of the block (a truncated file
  // leaves the rest as it was: empty at start); the numbers lose their blanks.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    StoreDigits(slot,
                FilterNumber(SlotText(loaded.data() + slot * kSlotSize, kSlotSize), kFilterDigits));
  }
  return true;
}

bool SpeedDialDirectory::Save() const {
  if (path_.empty() || problem_ != FileProblem::kNone) return false;
  // Respect a file the user may not write (also a read-only one for root),
  // although the rename below could replace it.
  if (!TemporaryFile::MayReplace(path_)) return false;
  // A replaced file passes its permission bits on to the new one; a file that does not exist yet
  // gets 0644.
  struct stat info {};
  const bool exists = stat(path_.c_str(), &info) == 0;
  // A temporary name of our own, so that no file of the user's is written over.
  std::string temporary;
  int fd = TemporaryFile::Create(path_, &temporary);
  if (fd < 0) return false;
  // fsync comes before the rename, so that the name never points to a file whose contents have not
  // reached the disk.
  bool ok = fchmod(fd, exists ? (info.st_mode & 07777) : 0644) == 0 &&
            WriteAll(fd, block_.data(), block_.size()) && fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even when an earlier
  // step failed; its own error also counts.
  ok = close(fd) == 0 && ok;
  if (ok) ok = TemporaryFile::Rename(temporary, path_);
  // After any failure the old file is still in place and just the temporary one is removed.
  if (!ok) unlink(temporary.c_str());
  return ok;
}

std::string SpeedDialDirectory::GetNumber(int slot) const {
  if (!IsValidSlot(slot)) return std::string();
  return SlotText(SlotData(slot), kSlotSize);
}

// The slot has to be valid, as it is not checked here. Clearing first removes the tail of a longer
// number: 99 stored over 12345 leaves "99" and 18 zero bytes, not "99345".
void SpeedDialDirectory::StoreDigits(int slot, const std::string& digits) {
  std::uint8_t* data = SlotData(slot);
  std::memset(data, 0, kSlotSize);
  std::memcpy(data, digits.data(), std::min(digits.size(), kSlotSize));
}

void SpeedDialDirectory::SetNumber(int slot, const std::string& number) {
  if (!IsValidSlot(slot)) return;
  // The first 20 characters, not bytes: a letter before the digits may take two.
  StoreDigits(slot, FilterNumber(TruncateToBytes(number, kSlotSize), kFilterDigits));
}

void SpeedDialDirectory::ClearSlot(int slot) {
  if (IsValidSlot(slot)) std::memset(SlotData(slot), 0, kSlotSize);
}

void SpeedDialDirectory::ClearAll() {
  block_.fill(0);
}

bool SpeedDialDirectory::IsUsed(int slot) const {
  return IsValidSlot(slot) && SlotData(slot)[0] != 0;
}

int SpeedDialDirectory::FirstFree() const {
  return NextFreeAbove(-1);
}

// The start is raised to 0, so -1 or any lower slot searches the whole block; from slot 39 on
// there is nothing left to search.
int SpeedDialDirectory::NextFreeAbove(int slot) const {
  for (int i = std::max(slot + 1, 0); i < kSlotCount; ++i) {
    if (!IsUsed(i)) return i;
  }
  return -1;
}

// The start is lowered to 39, so a slot past the end searches the whole block downwards.
int SpeedDialDirectory::NextFreeBelow(int slot) const {
  for (int i = std::min(slot - 1, kSlotCount - 1); i >= 0; --i) {
    if (!IsUsed(i)) return i;
  }
  return -1;
}

int SpeedDialDirectory::FindSlot(const std::string& number) const {
  // The number is filtered as stored numbers are, so the comparison does not depend on how the
  // caller punctuated it.
  const std::string digits = FilterNumber(number, kFilterDigits);
  if (digits.empty()) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    if (IsUsed(i) && GetNumber(i) == digits) return i;
  }
  return -1;
}

void SpeedDialDirectory::TakeFromDevice(const Entries& entries) {
  for (int i = 0; i < kSlotCount; ++i) {
    const std::string& entry = entries[i];
    // The cast is needed because a plain char of 0xFF may be negative and would then never equal
    // the mark.
    if (entry.empty() || static_cast<std::uint8_t>(entry[0]) == kDeviceEmptyMark) {
      ClearSlot(i);
      continue;
    }
    // Without a zero byte find gives npos, and the minimum picks 20 instead.
    SetNumber(i, entry.substr(0, std::min(entry.find('\0'), kSlotSize)));
  }
}

bool SpeedDialDirectory::TakeFromDevice(std::span<const std::uint8_t> block) {
  if (block.size() != kBlockSize) return false;
  Entries entries;
  for (int i = 0; i < kSlotCount; ++i) {
    const std::uint8_t* slot = block.data() + i * kSlotSize;
    // The entries keep their zero bytes and full 20 bytes here; the overload called below does the
    // cutting.
    entries[i].assign(slot, slot + kSlotSize);
  }
  TakeFromDevice(entries);
  return true;
}

SpeedDialDirectory::Entries SpeedDialDirectory::GetEntries() const {
  Entries entries;
  for (int i = 0; i < kSlotCount; ++i) entries[i].assign(SlotData(i), SlotData(i) + kSlotSize);
  return entries;
}

}  // namespace lumo
