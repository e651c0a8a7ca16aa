/*
 * Saves and reloads one simulator configuration as a small checked binary file. Load clears stale
 * temporary files, reads the file whole, then checks size, magic, image length and frame check in
 * that order before SimConfig parses the image. Store builds the same layout in memory and hands
 * it to a temporary file that replaces the target after a successful flush and close.
 */
#include "sim/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "device_link/frame_codec.h"
#include "platform/temporary_file.h"
#include "sim/byte_fields.h"

namespace lumo::sim {

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'S', 'I', 'M', 1};
// Eight bytes of magic plus the two-byte image length.
constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kFileSize = kHeaderSize + SimConfig::kImageSize + 2;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // A write may take just part of the data, so the loop goes on from what was accepted.
    ssize_t n = ::write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

StateFile::Status StateFile::Load(SimConfig* config) const {
  TemporaryFile::RemoveStale(path_);  // what a store that a crash ended left
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Status::kMissing : Status::kUnreadable;
  // One byte more than a valid file holds, to notice a longer one.
  std::vector<std::uint8_t> bytes(kFileSize + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Status::kUnreadable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The exact size comes first: the fixed offsets used below rely on it.
  if (got != kFileSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      GetU16(&bytes[8]) != SimConfig::kImageSize) {
    return Status::kCorrupt;
  }
  const std::uint8_t* image = &bytes[kHeaderSize];
  if (GetU16(image + SimConfig::kImageSize) !=
      FrameCodec::ComputeFcs(image, SimConfig::kImageSize)) {
    return Status::kCorrupt;
  }
  std::optional<SimConfig> loaded = SimConfig::FromImage(image, SimConfig::kImageSize);
  if (!loaded) return Status::kCorrupt;
  // A null config merely asks whether the file is valid.
  if (config != nullptr) *config = *loaded;
  return Status::kLoaded;
}

bool StateFile::Store(const SimConfig& config) const {
  std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
  bytes.resize(kHeaderSize);
  PutU16(&bytes[8], SimConfig::kImageSize);
  std::vector<std::uint8_t> image = config.Image();
  bytes.insert(bytes.end(), image.begin(), image.end());
  bytes.resize(bytes.size() + 2);
  PutU16(&bytes[bytes.size() - 2], FrameCodec::ComputeFcs(image.data(), image.size()));

  if (!TemporaryFile::MayReplace(path_)) return false;  // a state the user made read-only
  std::string temporary;
  int fd = TemporaryFile::Create(path_, &temporary, 0644);
  if (fd < 0) return false;
  // The data is flushed before the rename, so the final name does not point at unwritten content.
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Close stands first, so the descriptor is released even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = TemporaryFile::Rename(temporary, path_);
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace lumo::sim
