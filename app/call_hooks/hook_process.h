#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace lumo {

// One run of a hook. The executable is started directly (posix_spawn, no
// shell, no arguments) in a process group of its own, with the given
// environment, its input from /dev/null, the signal mask and dispositions
// reset and no descriptor of the program but its two output pipes. Its
// standard output and error are handed over line by line as they come. When
// the deadline passes, the whole group gets SIGTERM, one grace period later
// SIGKILL, so children it started end too; a process that does not end even
// then is left after another grace period. Waits use the program's clock.
class HookProcess {
 public:
  enum class End {
    kExited,      // code: its exit status
    kSignalled,   // code: the signal that ended it
    kNotStarted,  // code: the errno of posix_spawn
    kAbandoned,   // it did not end after SIGKILL
  };
  struct Outcome {
    End end = End::kNotStarted;
    int code = 0;
    bool timedOut = false;  // the deadline passed (SIGTERM was sent)
    Clock::Duration took{0};
  };
  // stream: "stdout" or "stderr"; the line without its newline.
  using LineSink = std::function<void(const char* stream, const std::string& line)>;
  // Asked again and again: the deadline may move (earlier) while the hook runs.
  using Deadline = std::function<Clock::TimePoint()>;

  HookProcess(std::string path, std::vector<std::string> environment);
  // A group still running is killed; the descriptors are closed.
  ~HookProcess();
  HookProcess(const HookProcess&) = delete;
  HookProcess& operator=(const HookProcess&) = delete;

  Outcome Run(const Deadline& terminateAt, Clock::Duration grace, const LineSink& onLine);

 private:
  struct Stream {
    int fd = -1;
    const char* name = "";
    std::string pending;       // a line not yet ended
    std::size_t handedOn = 0;  // bytes handed to the sink
    bool cut = false;
  };

  int Spawn();
  void Signal(int signal) const;
  bool HasExited() const;
  void Reap(Outcome& outcome);
  void Wait(Clock::Duration logical);
  void ReadAvailable(Stream& stream);
  void TakeBytes(Stream& stream, const char* data, std::size_t length);
  void HandOn(Stream& stream, std::string line);
  void FlushPending();
  void CloseStream(Stream& stream);

  std::string path_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  bool abandoned_ = false;
  Stream streams_[2];
  LineSink onLine_;
};

}  // namespace lumo
