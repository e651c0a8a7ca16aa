/*
 * Moves the registry store between memory and its file: Load fills the store, Save writes it back
 * whole. Load must come first, as it decides from its outcome whether the file holds something the
 * store does not, and notes this in backupPending_. Save obeys that flag and overwrites only after
 * KeepBackup has succeeded. ReadWholeFile serves both the load, with a size limit, and the copying
 * of a backup, without one.
 */
#include "platform/registry/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/code_page.h"
#include "platform/registry/atomic_file_writer.h"
#include "platform/registry/regedit4_writer.h"
#include "platform/registry/user_folders.h"
#include "platform/temporary_file.h"
#include "platform/trace.h"

namespace lumo {

namespace {

constexpr int kMaxBackupNumber = 99;

enum class ReadOutcome { kRead, kMissing, kFailed, kTooLarge };

// The limit is inclusive. The content of bytes counts only after kRead; after a failure it may be
// a partial text.
ReadOutcome ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes,
                          int& error) {
  // Non-blocking, so that a named pipe in place of the file cannot hold the
  // start-up waiting for a writer; regular files read as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  struct stat info {};
  ReadOutcome outcome = ReadOutcome::kRead;
  if (::fstat(fd, &info) != 0) {
    error = errno;
    outcome = ReadOutcome::kFailed;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    outcome = ReadOutcome::kFailed;
  } else if (static_cast<std::size_t>(info.st_size) > limit) {
    outcome = ReadOutcome::kTooLarge;
  }
  bytes.clear();
  char buffer[65536];
  while (outcome == ReadOutcome::kRead) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      outcome = ReadOutcome::kFailed;
    } else if (got == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      outcome = ReadOutcome::kTooLarge;  // the file grew while it was read
    } else {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return outcome;
}

// True for valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF)
// that holds at least one multi-byte sequence. Windows-1252 text beyond ASCII
// is practically never valid UTF-8: a letter such as 0xF3 ("ó") needs three
// continuation bytes after it.
bool IsMultiByteUtf8(std::string_view text) {
  bool multiByte = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: 0xC3 0xB3 starts with 3 and becomes 3 << 6 | 0x33 =
      // 0xF3, the letter "ó".
      code = code << 6 | (next & 0x3F);
    }
    // Indexed by sequence length, the smallest code that needs that many bytes: 0xE0 0x80 0xAF
    // decodes to 0x2F, below 0x800, and is refused as overlong.
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    multiByte = true;
    i += length;
  }
  return multiByte;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone,
// and a backup name held by such a link is passed over.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string RegistryFile::DefaultPath() {
  if (const char* path = std::getenv("LUMO_REGISTRY"); path && *path) return path;
  return UserFolders::ConfigHome() + "/lumo-config/registry.reg";
}

RegistryFile::RegistryFile(std::string path) : path_(std::move(path)) {}

RegistryLoadResult RegistryFile::Load() {
  // Saves that a crash ended leave their temporary files behind; only those
  // whose writer has ended go (see TemporaryFile).
  TemporaryFile::RemoveStale(path_);
  // Cleared before reading, so that a missing or unreadable file leaves an empty store and not the
  // previous content.
  store_.Clear();
  RegistryLoadResult result;
  std::string bytes;
  switch (ReadWholeFile(path_, kMaxFileSize, bytes, result.error)) {
    case ReadOutcome::kMissing:
      result.status = RegistryFileStatus::kMissing;
      result.error = 0;
      break;
    case ReadOutcome::kFailed:
      result.status = RegistryFileStatus::kUnreadable;
      Trace("Registry: cannot read %s: %s", path_.c_str(), std::strerror(result.error));
      break;
    case ReadOutcome::kTooLarge:
      result.status = RegistryFileStatus::kTooLarge;
      Trace("Registry: %s is larger than %zu bytes, not read", path_.c_str(), kMaxFileSize);
      break;
    case ReadOutcome::kRead: {
      if (IsMultiByteUtf8(bytes)) {
        std::string_view text(bytes);
        // The mark is itself a multi-byte sequence, so an otherwise plain ASCII file that carries
        // one comes through here too. Left in place, it would stand before "REGEDIT4" in the first
        // line.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
        std::string windows1252 = FromUtf8(text, CodePage::Cp1252);
        result.readAsUtf8 = true;
        // Converting back shows whether anything was lost. text points into bytes, so bytes is
        // replaced only after this comparison.
        result.lostCharacters = ToUtf8(windows1252, CodePage::Cp1252) != text;
        Trace("Registry: %s is UTF-8, read as such%s", path_.c_str(),
              result.lostCharacters ? "; some characters are not in Windows-1252" : "");
        bytes = std::move(windows1252);
      }
      Regedit4ReadResult read = Regedit4Reader::Read(bytes, store_);
      result.badLines = read.badLines;
      result.firstBadLine = read.firstBadLine;
      result.firstProblem = read.firstProblem;
      if (!read.isRegedit4) {
        result.status = RegistryFileStatus::kNotRegedit4;
        store_.Clear();
        Trace("Registry: %s is not a REGEDIT4 file, not read", path_.c_str());
      } else if (read.badLines > 0) {
        result.status = RegistryFileStatus::kDamaged;
        Trace("Registry: %s: %zu lines skipped, the first in line %zu", path_.c_str(),
              read.badLines, read.firstBadLine);
      } else {
        result.status = RegistryFileStatus::kLoaded;
      }
      break;
    }
  }
  lastLoad_ = result;
  // A missing file is sound and needs no backup. A damaged one does, since the store lacks the
  // skipped lines and the next Save would drop them.
  backupPending_ = !result.Sound() || result.lostCharacters;
  return result;
}

bool RegistryFile::KeepBackup() {
  if (!Exists(path_)) return true;  // nothing left to protect
  for (int number = 0; number <= kMaxBackupNumber; ++number) {
    std::string candidate = path_ + ".bad";
    if (number > 0) candidate += "." + std::to_string(number);
    if (Exists(candidate)) continue;
    // A hard link keeps the file without reading it (an unreadable file too);
    // for a symbolic link, the file it leads to, which the save replaces.
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      backupPath_ = candidate;
      return true;
    }
    // Another process can take the name between the check above and the link. linkat does not
    // replace an existing file, so the next number is tried.
    if (errno == EEXIST) continue;
    std::string bytes;
    int error = 0;
    // Linking can fail where copying works, for example on a file system without hard links. There
    // is no size limit here, as a file too large to load still has to be kept.
    if (ReadWholeFile(path_, SIZE_MAX, bytes, error) != ReadOutcome::kRead ||
        !AtomicFileWriter::Write(candidate, bytes, &error)) {
      lastError_ = error;
      return false;
    }
    backupPath_ = candidate;
    return true;
  }
  lastError_ = EEXIST;
  return false;
}

bool RegistryFile::Save() {
  backupPath_.clear();
  lastError_ = 0;
  if (backupPending_) {
    if (!KeepBackup()) {
      Trace("Registry: no backup of %s: %s; not overwritten", path_.c_str(),
            std::strerror(lastError_));
      return false;
    }
    if (!backupPath_.empty()) Trace("Registry: kept %s as %s", path_.c_str(), backupPath_.c_str());
    // Cleared before the write: should that fail, a later Save need not keep the same file a
    // second time.
    backupPending_ = false;
  }
  if (!AtomicFileWriter::Write(path_, Regedit4Writer::Write(store_), &lastError_)) {
    Trace("Registry: cannot write %s: %s", path_.c_str(), std::strerror(lastError_));
    return false;
  }
  return true;
}

}  // namespace lumo
