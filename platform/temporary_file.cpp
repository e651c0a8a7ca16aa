#include "platform/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace lumo {

namespace {

constexpr std::string_view kMarker = ".lumo-tmp-";
// Room for the dot, the marker and "<pid>-<n>" within a file name's 255 bytes.
constexpr std::size_t kMaxStem = 200;

std::atomic<unsigned> nextNumber{0};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Stem(std::string_view targetName) {
  return targetName.substr(0, kMaxStem);
}

// Digits only, in range: "<pid>-<n>".
bool ParseSuffix(std::string_view suffix, pid_t* pid) {
  const std::size_t dash = suffix.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == suffix.size()) return false;
  auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(suffix.substr(0, dash)) || !digits(suffix.substr(dash + 1))) return false;
  long value = 0;
  auto [end, error] = std::from_chars(suffix.data(), suffix.data() + dash, value);
  if (error != std::errc() || value <= 0 || value > INT_MAX) return false;
  *pid = static_cast<pid_t>(value);
  return true;
}

// The writer's pid when name is a temporary file (of targetName, or of any
// target when it is empty).
bool WriterOf(std::string_view targetName, std::string_view name, pid_t* pid) {
  if (name.size() < 2 || name[0] != '.') return false;
  std::size_t marker;
  if (targetName.empty()) {
    marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker < 2) return false;
  } else {
    const std::string_view stem = Stem(targetName);
    if (name.substr(1, stem.size()) != stem) return false;
    marker = 1 + stem.size();
    if (name.substr(marker, kMarker.size()) != kMarker) return false;
  }
  return ParseSuffix(name.substr(marker + kMarker.size()), pid);
}

bool ProcessAlive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the file when it is a stale temporary file (see the header).
bool RemoveIfStale(const std::string& folder, const std::string& name, pid_t writer) {
  if (ProcessAlive(writer)) return false;
  const std::string path = folder + "/" + name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno != EACCES) return false;
  // A file we may not open cannot be locked by its writer either (it had it
  // open for writing): the pid decides alone.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  const bool removed = ::unlink(path.c_str()) == 0;
  if (fd >= 0) ::close(fd);
  return removed;
}

int RemoveStaleOf(const std::string& folder, std::string_view targetName) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    pid_t writer = 0;
    if (WriterOf(targetName, name, &writer) && RemoveIfStale(folder, name, writer)) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::string ResolvedLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename has happened either way
  ::close(fd);
}

}  // namespace

int TemporaryFile::Create(const std::string& target, std::string* tempPath, mode_t mode) {
  const std::string base = FolderOf(target) + "/." + std::string(Stem(NameOf(target))) +
                           std::string(kMarker) + std::to_string(::getpid()) + "-";
  // A name taken already belongs to a stale file of an earlier process with
  // our pid: the next number is tried.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = base + std::to_string(nextNumber++);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
    *tempPath = std::move(name);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool TemporaryFile::IsTemporaryOf(std::string_view targetName, std::string_view name) {
  pid_t writer = 0;
  return WriterOf(targetName, name, &writer);
}

int TemporaryFile::RemoveStale(const std::string& target) {
  int removed = RemoveStaleOf(FolderOf(target), NameOf(target));
  const std::string resolved = ResolvedLink(target);
  if (!resolved.empty()) removed += RemoveStaleOf(FolderOf(resolved), NameOf(resolved));
  return removed;
}

int TemporaryFile::RemoveStaleInFolder(const std::string& folder) {
  return RemoveStaleOf(folder, {});
}

bool TemporaryFile::MayReplace(const std::string& target, int* error) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return true;  // a new file, or the write says why not
  // access() grants root every file; the owner's write bit is what the user
  // clears to protect a file (chmod a-w, mode 0444), so it is checked on its
  // own as well and holds for root too.
  int code = 0;
  if (::access(target.c_str(), W_OK) != 0) {
    code = errno;
  } else if ((st.st_mode & S_IWUSR) == 0) {
    code = EACCES;
  }
  if (code == 0) return true;
  if (error) *error = code;
  return false;
}

bool TemporaryFile::Commit(int fd, const std::string& tempPath, const std::string& target) {
  return ::fsync(fd) == 0 && Rename(tempPath, target);
}

bool TemporaryFile::Rename(const std::string& tempPath, const std::string& target) {
  if (::rename(tempPath.c_str(), target.c_str()) != 0) return false;
  SyncFolder(target);
  return true;
}

bool TemporaryFile::CommitNew(int fd, const std::string& tempPath, const std::string& target) {
  if (::fsync(fd) != 0) return false;
  if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // File systems without the flag: a hard link fails just as well on an
    // existing name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(tempPath.c_str(), target.c_str()) != 0) return false;
    ::unlink(tempPath.c_str());
  }
  SyncFolder(target);
  return true;
}

}  // namespace lumo
