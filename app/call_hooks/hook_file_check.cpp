/*
 * Decides from file metadata whether a hook may be started, without opening the file. Check looks
 * at the file itself first, then climbs from two folders to the root, and the first test that
 * fails sets the verdict and the reason.
 */
#include "app/call_hooks/hook_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace lumo {

namespace {

using Result = HookFileCheck::Result;
using Verdict = HookFileCheck::Verdict;

bool OwnedByUserOrRoot(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

bool WritableByOthers(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// realpath allocates the result with malloc, hence the free deleter. An empty string means the
// path could not be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The folder and every folder above it, up to the root.
std::string UnsafeFolder(const std::string& folder) {
  // Expects an absolute path: /opt/app/hooks is followed by /opt/app, /opt and /. The result is
  // the first complaint, or empty if there is none.
  std::filesystem::path current(folder);
  for (;;) {
    struct stat st {};
    if (::stat(current.c_str(), &st) != 0) return current.string() + " cannot be examined";
    if (!OwnedByUserOrRoot(st)) return current.string() + " belongs to another user";
    // In a sticky folder, users cannot rename or delete entries that belong to someone else, so
    // write permission for others is tolerated there.
    if (WritableByOthers(st) && (st.st_mode & S_ISVTX) == 0) {
      return current.string() + " is writable by others";
    }
    // Only the root has no relative part, and it has been examined by now.
    if (!current.has_relative_path()) return std::string();
    current = current.parent_path();
  }
}

}  // namespace

Result HookFileCheck::Check(const std::string& path) {
  struct stat st {};
  // lstat sees a link itself, so a link whose target is gone gets past this test and is told apart
  // by the stat below, which also leaves the target's data in st.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {Verdict::kMissing, "not there"};
    return {Verdict::kRefused, "cannot be examined"};
  }
  if (::stat(path.c_str(), &st) != 0) return {Verdict::kMissing, "a link to nothing"};
  if (!S_ISREG(st.st_mode)) return {Verdict::kRefused, "not a regular file"};
  // This comes before the ownership tests, so a file without execute permission is reported as not
  // executable even if others could write to it.
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0 || ::access(path.c_str(), X_OK) != 0) {
    return {Verdict::kNotExecutable, "not executable"};
  }
  if (!OwnedByUserOrRoot(st)) return {Verdict::kRefused, "belongs to another user"};
  if (WritableByOthers(st)) return {Verdict::kRefused, "writable by others"};
  // The hooks folder (where a link to the hook lies) and the file's own folder.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::string folder = RealPath(parent.empty() ? std::string(".") : parent.string());
  std::string real = RealPath(path);
  if (folder.empty() || real.empty()) return {Verdict::kRefused, "cannot be examined"};
  // With /opt/hooks/ring linking to /usr/lib/x/ring, both /opt/hooks and /usr/lib/x are climbed,
  // since a change in either chain could swap what runs.
  for (const std::string& each : {folder, std::filesystem::path(real).parent_path().string()}) {
    std::string unsafe = UnsafeFolder(each);
    if (!unsafe.empty()) return {Verdict::kRefused, "the folder " + unsafe};
  }
  return {Verdict::kRunnable, std::string()};
}

}  // namespace lumo
