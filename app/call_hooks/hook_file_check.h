#pragma once

#include <string>

namespace lumo {

// Whether a file in the hooks folder may run. A hook runs with the user's
// rights, so it must be a regular executable file owned by the user or by
// root that nobody else can change: neither the file nor any folder above it
// (after following links, and the hooks folder itself) may be writable by
// the group or by others, unless the folder has the sticky bit (as /tmp
// has), and each must belong to the user or to root.
class HookFileCheck {
 public:
  enum class Verdict {
    kRunnable,
    kMissing,        // no such file (or a link to nothing): no hook
    kNotExecutable,  // no execute permission: not meant as a hook
    kRefused,        // others could change it, or it is not a regular file
  };
  struct Result {
    Verdict verdict = Verdict::kMissing;
    std::string reason;  // why it does not run, for the trace
  };

  static Result Check(const std::string& path);
};

}  // namespace lumo
