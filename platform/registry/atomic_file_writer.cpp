#include "platform/registry/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/temporary_file.h"

namespace lumo {

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A file kept elsewhere through a symbolic link (a folder of dotfiles) stays
// linked: its target is replaced, not the link. A dangling link is replaced.
std::string FollowLinks(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char target[PATH_MAX];
  return ::realpath(path.c_str(), target) ? std::string(target) : path;
}

bool Fail(int* error, int code) {
  if (error) *error = code;
  return false;
}

}  // namespace

bool AtomicFileWriter::CreateFolders(const std::string& folder, int* error) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? true : Fail(error, ENOTDIR);
  }
  std::string parent = FolderOf(folder);
  if (parent != folder && parent != "." && !CreateFolders(parent, error)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Fail(error, errno);
  return true;
}

bool AtomicFileWriter::Write(const std::string& linkOrPath, std::string_view bytes, int* error) {
  const std::string path = FollowLinks(linkOrPath);
  std::string folder = FolderOf(path);
  if (!CreateFolders(folder, error)) return false;
  int code = 0;
  if (!TemporaryFile::MayReplace(path, &code)) return Fail(error, code);
  // A file the program never reads back (an export) loses what earlier
  // writes that a crash ended left beside it here.
  TemporaryFile::RemoveStale(path);
  std::string tempPath;
  int fd = TemporaryFile::Create(path, &tempPath);
  if (fd < 0) return Fail(error, errno);
  struct stat old {};
  bool ok = WriteAll(fd, bytes);
  if (ok && ::stat(path.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  code = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && !TemporaryFile::Rename(tempPath, path)) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    return Fail(error, code);
  }
  return true;
}

}  // namespace lumo
