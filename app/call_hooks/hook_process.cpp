/*
 * Starts a hook, collects its output and sees to its end, all on the thread that calls Run. Run
 * spawns the process, then alternates between checking the deadline, waiting in poll and asking
 * whether the process has exited. The exit is first only observed and reaped later, because the
 * process id, and with it the group id used for signals, stays reserved until then. Bytes from the
 * pipes pass through a pending line per stream to the caller's sink.
 */
#include "app/call_hooks/hook_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumo {

namespace {

// The longest real pause between two looks at the deadline (which may move)
// and, where the kernel gives no process descriptor, at the process.
constexpr Clock::Duration kSlice{20};
// Output handed on per stream and run; the rest is read and dropped, so a
// chatty hook never blocks on a full pipe.
constexpr std::size_t kMaxOutput = 64 * 1024;
// A longer line is handed on in pieces: 10000 bytes without a newline come out as 4096, 4096 and
// 1808. This also bounds the memory a pending line takes.
constexpr std::size_t kMaxLine = 4096;

// Setting the descriptor to -1 makes a second close harmless, which matters because Run and the
// destructor both close the streams.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

HookProcess::HookProcess(std::string path, std::vector<std::string> environment)
    : path_(std::move(path)), environment_(std::move(environment)) {
  streams_[0].name = "stdout";
  streams_[1].name = "stderr";
}

HookProcess::~HookProcess() {
  // Reached with a live process when Run is left early, for instance by an exception from the
  // sink. An abandoned process is not waited for, as waitpid could block here without end.
  if (pid_ > 0 && !reaped_ && !abandoned_) {
    Signal(SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (Stream& stream : streams_) CloseStream(stream);
  CloseFd(pidfd_);
}

int HookProcess::Spawn() {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // Close-on-exec from the moment of creation keeps these ends out of a process that another
  // thread starts at the same time.
  if (::pipe2(out, O_CLOEXEC) != 0) return errno;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int error = errno;
    CloseFd(out[0]);
    CloseFd(out[1]);
    return error;
  }

  posix_spawn_file_actions_t actions;
  // The child carries these out in the order they are added. dup2 gives descriptors 1 and 2
  // without close-on-exec, and closing from 3 upwards has to come last because it also closes the
  // pipe ends just duplicated.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own
  // A signal mask survives exec, so without the empty one a hook could start with SIGTERM blocked
  // and miss the polite request to end.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals also stay ignored across exec, so they are put back to their defaults.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);

  std::vector<char*> argv{path_.data(), nullptr};
  std::vector<char*> envp;
  // These pointers refer into environment_ and path_, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& entry : environment_) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int error = ::posix_spawn(&pid_, path_.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must give up its write ends, or its reads would not see the end of the stream after
  // the hook has closed its own.
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (error != 0) {
    // posix_spawn leaves the id unspecified on failure; -1 keeps Signal and the destructor from
    // using it.
    pid_ = -1;
    CloseFd(out[0]);
    CloseFd(err[0]);
    return error;
  }
  streams_[0].fd = out[0];
  streams_[1].fd = err[0];
  // ReadAvailable reads until nothing is left, so a blocking descriptor would hold Run up past its
  // deadline.
  for (Stream& stream : streams_) SetNonBlocking(stream.fd);
  // -1 on an old kernel: the exit is then looked for each slice. (The system
  // call directly: glibc 2.36's header declares pidfd_open without C linkage.)
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  return 0;
}

HookProcess::Outcome HookProcess::Run(const Deadline& terminateAt, Clock::Duration grace,
                                      const LineSink& onLine) {
  Clock& clock = GetClock();
  const Clock::TimePoint start = clock.Now();
  Outcome outcome;
  if (int error = Spawn(); error != 0) {
    outcome.code = error;
    return outcome;
  }
  onLine_ = onLine;
  bool killed = false;
  bool exited = false;
  Clock::TimePoint next = terminateAt();
  while (!exited) {
    Clock::TimePoint now = clock.Now();
    // The deadline is asked for afresh only until SIGTERM is sent. From then on next belongs to
    // the grace periods.
    if (!outcome.timedOut) next = terminateAt();
    // With a deadline at 10000 ms and a grace of 1000 ms, SIGTERM goes out at 10000, SIGKILL at
    // 11000, and at 12000 the process is given up.
    if (now >= next) {
      if (!outcome.timedOut) {
        Signal(SIGTERM);
        outcome.timedOut = true;
      } else if (!killed) {
        Signal(SIGKILL);
        killed = true;
      } else {
        abandoned_ = true;
        outcome.end = End::kAbandoned;
        break;
      }
      next = now + grace;
    }
    Wait(std::chrono::duration_cast<Clock::Duration>(next - now));
    exited = HasExited();
  }
  // What it wrote before it ended; children it left may keep the pipes open.
  for (Stream& stream : streams_) ReadAvailable(stream);
  // Comes after the last read, so a final line without a newline still reaches the sink.
  FlushPending();
  if (exited) {
    // Must come before Reap, which frees the group id. After an end in time, children still in the
    // background are left running.
    if (outcome.timedOut) Signal(SIGKILL);  // what is left of its group
    Reap(outcome);
  }
  for (Stream& stream : streams_) CloseStream(stream);
  onLine_ = nullptr;
  outcome.took = std::chrono::duration_cast<Clock::Duration>(clock.Now() - start);
  return outcome;
}

// While the leader is not reaped its process id cannot be reused, so the
// group's id is still the hook's.
void HookProcess::Signal(int signal) const {
  if (pid_ > 0 && !reaped_) ::kill(-pid_, signal);
}

bool HookProcess::HasExited() const {
  siginfo_t info{};
  // WNOWAIT leaves the process unreaped. If it is still running, WNOHANG makes the call succeed
  // with si_pid at zero, so the comparison below is false.
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // reaped elsewhere
  }
  return info.si_pid == pid_;
}

void HookProcess::Reap(Outcome& outcome) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  // Set even if waitpid failed, since the id may by then belong to another process and must not be
  // signalled.
  reaped_ = true;
  if (result == pid_ && WIFSIGNALED(status)) {
    outcome.end = End::kSignalled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.end = End::kExited;
    // -1 stands for a status that could not be obtained.
    outcome.code = result == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

void HookProcess::Wait(Clock::Duration logical) {
  pollfd fds[3];
  nfds_t count = 0;
  for (const Stream& stream : streams_) {
    // A closed stream is left out: a pipe at its end would make poll return at once each time.
    if (stream.fd >= 0) fds[count++] = pollfd{stream.fd, POLLIN, 0};
  }
  // The process descriptor becomes readable on exit, which ends the wait before the slice is over.
  if (pidfd_ >= 0) fds[count++] = pollfd{pidfd_, POLLIN, 0};
  Clock::Duration real = std::clamp(GetClock().ToReal(logical), Clock::Duration(0), kSlice);
  // A short remainder can round to zero real time, and poll would then return at once and keep the
  // loop spinning.
  if (real.count() == 0 && logical.count() > 0) real = Clock::Duration(1);  // a fast clock
  if (::poll(fds, count, static_cast<int>(real.count())) <= 0) return;
  for (Stream& stream : streams_) {
    if (stream.fd >= 0) ReadAvailable(stream);
  }
}

void HookProcess::ReadAvailable(Stream& stream) {
  char buffer[4096];
  while (stream.fd >= 0) {
    ssize_t got = ::read(stream.fd, buffer, sizeof buffer);
    if (got > 0) {
      TakeBytes(stream, buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN means the pipe is empty but still open; another error closes the stream just as its
      // end does.
      if (got < 0 && errno == EAGAIN) return;
      CloseStream(stream);  // end of the stream
    }
  }
}

void HookProcess::TakeBytes(Stream& stream, const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == '\n') {
      HandOn(stream, std::move(stream.pending));
      stream.pending.clear();
      continue;
    }
    stream.pending.push_back(data[i]);
    if (stream.pending.size() >= kMaxLine) {
      HandOn(stream, std::move(stream.pending));
      stream.pending.clear();
    }
  }
}

void HookProcess::HandOn(Stream& stream, std::string line) {
  // Tested before the line is counted, so the line that crosses the limit is still handed on
  // whole. The notice about dropped output appears once per stream.
  if (stream.handedOn >= kMaxOutput) {
    if (!stream.cut && onLine_) onLine_(stream.name, "(further output dropped)");
    stream.cut = true;
    return;
  }
  // The extra byte stands for the newline, so a flood of empty lines reaches the limit too.
  stream.handedOn += line.size() + 1;
  if (onLine_) onLine_(stream.name, line);
}

void HookProcess::FlushPending() {
  for (Stream& stream : streams_) {
    if (!stream.pending.empty()) HandOn(stream, std::move(stream.pending));
    stream.pending.clear();
  }
}

void HookProcess::CloseStream(Stream& stream) {
  CloseFd(stream.fd);
}

}  // namespace lumo
