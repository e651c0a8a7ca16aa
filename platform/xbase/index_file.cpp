/*
 * Stores the sorted record numbers of one index tag in a small binary file and reads them back.
 * OpenAndIdentify settles from the magic whose file a name holds; Identify and Read build on it,
 * and Write gives up when the answer is kForeign. Encode and Decode hold the byte layout in memory
 * and have to change together. Decode checks only that the file is sound in itself: comparing
 * size, count and key checksum with the table is left to the caller.
 */
#include "platform/xbase/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/temporary_file.h"
#include "platform/xbase/file_io.h"
#include "platform/xbase/little_endian.h"

namespace lumo::xbase {

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'I', 'D', 'X', '1'};
constexpr std::size_t kNameField = 11;
constexpr std::size_t kFixedPart = 54;  // up to the filter text
constexpr std::size_t kTrailer = 8;
std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
  // Cuts the name to 10 characters so that at least one zero follows it. Exactly 11 bytes are
  // appended either way, which keeps the offsets behind the name fixed.
  std::size_t n = std::min(name.size(), kNameField - 1);
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), kNameField - n, 0);
}

std::string GetName(const std::uint8_t* p) {
  std::size_t n = 0;
  while (n < kNameField && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool HasMagic(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// The largest file of ours that can hold maxEntries record numbers.
std::uint64_t MaxIndexBytes(std::uint32_t maxEntries) {
  // The filter is counted at its longest, so 1000 entries allow 54 + 65535 + 4 + 4000 + 8 = 69601
  // bytes. 4ull makes the product 64 bits wide, as 4 x maxEntries can exceed 32.
  return kFixedPart + 0xFFFF + 4 + 4ull * maxEntries + kTrailer;
}

// Opens the file and tells whose it is from its magic alone, so that a large
// file of another kind is never read whole. *fd stays open for kOurs.
IndexFile::Status OpenAndIdentify(const std::string& path, int* fd, std::uint64_t* size) {
  *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Only a missing file counts as absent. One that can't be opened for another reason, such as its
  // permissions, is foreign, so Write won't replace it.
  if (*fd < 0) return errno == ENOENT ? IndexFile::Status::kAbsent : IndexFile::Status::kForeign;
  struct stat st {};
  std::vector<std::uint8_t> magic(sizeof kMagic);
  // What cannot be read cannot be shown to be ours: leave it alone.
  if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) < sizeof kMagic ||
      !ReadAt(*fd, magic.data(), magic.size(), 0) || !HasMagic(magic)) {
    ::close(*fd);
    *fd = -1;
    return IndexFile::Status::kForeign;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return IndexFile::Status::kOurs;
}

}  // namespace

std::string IndexFile::PathFor(const std::string& tablePath) {
  std::string::size_type slash = tablePath.rfind('/');
  std::string::size_type dot = tablePath.rfind('.');
  // The dot has to come after the last slash: in "my.dbf/calls" it belongs to the directory, and
  // the result is "my.dbf/calls.lumoidx".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = tablePath.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".dbf") return tablePath.substr(0, dot) + ".lumoidx";
  }
  return tablePath + ".lumoidx";
}

std::vector<std::uint8_t> IndexFile::Encode(const Contents& c) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.resize(28);
  PutLe64(out.data() + 8, c.tableSize);
  PutLe32(out.data() + 16, c.recordCount);
  PutLe64(out.data() + 20, c.keyChecksum);
  PutName(out, c.tag.name);
  PutName(out, c.tag.keyField);
  out.push_back(c.tag.unique ? kUniqueCode : 0);
  out.push_back(0);
  std::size_t filterLength = std::min<std::size_t>(c.tag.filter.size(), 0xFFFF);
  out.resize(out.size() + 2);
  PutLe16(out.data() + out.size() - 2, static_cast<std::uint16_t>(filterLength));
  out.insert(out.end(), c.tag.filter.begin(),
             c.tag.filter.begin() + static_cast<std::ptrdiff_t>(filterLength));
  std::size_t pos = out.size();
  // A 3-byte filter and 2 entries make 54 + 3 + 4 + 8 + 8 = 77 bytes.
  out.resize(pos + 4 + 4 * c.order.size() + kTrailer);
  PutLe32(out.data() + pos, static_cast<std::uint32_t>(c.order.size()));
  pos += 4;
  for (std::uint32_t recno : c.order) {
    PutLe32(out.data() + pos, recno);
    pos += 4;
  }
  // Has to come last: the checksum covers everything before pos, which now stands at the trailer.
  PutLe64(out.data() + pos, Fnv1a(out.data(), pos));
  return out;
}

IndexFile::Status IndexFile::Decode(const std::vector<std::uint8_t>& bytes, Contents* c) {
  if (!HasMagic(bytes)) return Status::kForeign;
  // Lets the fixed offsets below be read and keeps body from wrapping below zero.
  if (bytes.size() < kFixedPart + 4 + kTrailer) return Status::kDamaged;
  const std::uint8_t* p = bytes.data();
  const std::size_t body = bytes.size() - kTrailer;
  if (GetLe64(p + body) != Fnv1a(p, body)) return Status::kDamaged;
  // From here on *c is filled while checks are still to come, so its contents count only when the
  // result is kOurs.
  c->tableSize = GetLe64(p + 8);
  c->recordCount = GetLe32(p + 16);
  c->keyChecksum = GetLe64(p + 20);
  c->tag.name = GetName(p + 28);
  c->tag.keyField = GetName(p + 39);
  if (p[50] != kUniqueCode && p[50] != 0) return Status::kDamaged;
  c->tag.unique = p[50] == kUniqueCode;
  if (p[51] != 0) return Status::kDamaged;  // only ascending tags exist
  const std::size_t filterLength = GetLe16(p + 52);
  // Keeps the entry count inside the body; without this, body - pos below could wrap round.
  if (kFixedPart + filterLength + 4 > body) return Status::kDamaged;
  c->tag.filter.assign(reinterpret_cast<const char*>(p + kFixedPart), filterLength);
  std::size_t pos = kFixedPart + filterLength;
  const std::uint32_t entries = GetLe32(p + pos);
  pos += 4;
  // The count must match the bytes left before it sizes the vector, so a wrong one can't cause a
  // huge allocation. 8 bytes left require 2 entries, and 10 fit no count. The record numbers
  // themselves are not checked here; KeyIndex::Adopt tests their range and order.
  if ((body - pos) / 4 != entries || (body - pos) % 4 != 0) return Status::kDamaged;
  c->order.resize(entries);
  for (std::uint32_t i = 0; i < entries; ++i, pos += 4) c->order[i] = GetLe32(p + pos);
  return Status::kOurs;
}

IndexFile::Status IndexFile::Identify(const std::string& path) {
  int fd = -1;
  std::uint64_t size = 0;
  Status status = OpenAndIdentify(path, &fd, &size);
  if (fd >= 0) ::close(fd);
  return status;
}

IndexFile::Status IndexFile::Read(const std::string& path, Contents* contents,
                                  std::uint32_t maxEntries) {
  int fd = -1;
  std::uint64_t size = 0;
  Status status = OpenAndIdentify(path, &fd, &size);
  // No descriptor is open in these cases, so there is nothing to close.
  if (status != Status::kOurs) return status;
  // Ours, but larger than any index of the table: not worth reading.
  if (size > MaxIndexBytes(maxEntries)) {
    ::close(fd);
    return Status::kDamaged;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  const bool read = ReadAt(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  return read ? Decode(bytes, contents) : Status::kDamaged;
}

bool IndexFile::Write(const std::string& path, const Contents& contents) {
  if (Identify(path) == Status::kForeign || !TemporaryFile::MayReplace(path)) return false;
  std::string tempPath;
  int fd = TemporaryFile::Create(path, &tempPath);
  if (fd < 0) return false;
  std::vector<std::uint8_t> bytes = Encode(contents);
  // The mode is set before Commit, so the file has it by the time it takes its final name. A
  // failed step skips the ones after it.
  bool ok = WriteAt(fd, bytes.data(), bytes.size(), 0) && ::fchmod(fd, 0644) == 0 &&
            TemporaryFile::Commit(fd, tempPath, path);
  ::close(fd);
  if (!ok) ::unlink(tempPath.c_str());
  return ok;
}

}  // namespace lumo::xbase
