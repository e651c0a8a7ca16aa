#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace lumo {

// The temporary files of our writes that replace a file as a whole. The new
// content goes to a file beside its target named
//   .<target's name>.lumo-tmp-<pid>-<n>
// (pid of the writer, n counting up within the process; a very long target
// name is cut in the temporary name), which is renamed over the target once
// it is complete. A crash therefore leaves at most such a file, never half a
// target. The writer holds an exclusive flock on its temporary file from its
// creation on.
//
// A temporary file is stale when the process that made it has ended: its pid
// names no live process and nobody holds a lock on it. The pid alone would
// misjudge a writer in another pid namespace sharing the folder (a container,
// a network home), the lock alone the moment between creating and locking the
// file; together they leave every live writer's file alone. A stale file whose
// pid has been taken by a new process stays until that one ends: it costs
// only its space.
class TemporaryFile {
 public:
  // Creates a new, empty temporary file for target with mode (less the
  // umask), close-on-exec and locked exclusively. Returns its descriptor (and
  // its name in *tempPath), or -1 with errno set.
  static int Create(const std::string& target, std::string* tempPath, mode_t mode = 0600);

  // Whether name (without folder) is a temporary file of a target named
  // targetName; with an empty targetName, of any target.
  static bool IsTemporaryOf(std::string_view targetName, std::string_view name);

  // Removes target's stale temporary files, beside the file a symbolic link
  // leads to as well. Returns how many were removed.
  static int RemoveStale(const std::string& target);
  // Removes the stale temporary files of every target in folder.
  static int RemoveStaleInFolder(const std::string& folder);

  // false (with EACCES, or the reason access() gives, in *error) when target
  // exists and its user may not write it: a rename would replace it all the
  // same, so a writer asks first and leaves such a file as it is.
  static bool MayReplace(const std::string& target, int* error = nullptr);

  // Syncs fd to the disk and renames tempPath over target, then syncs the
  // folder: target names the old or the new file whenever a crash comes.
  // fd stays open. false with errno set.
  static bool Commit(int fd, const std::string& tempPath, const std::string& target);
  // Renames a temporary file already synced and closed over target, then
  // syncs the folder.
  static bool Rename(const std::string& tempPath, const std::string& target);
  // Commit, but an existing target is never replaced (EEXIST).
  static bool CommitNew(int fd, const std::string& tempPath, const std::string& target);
};

}  // namespace lumo
