#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/call_hooks/hook_file_check.h"
#include "platform/clock.h"

namespace lumo {

// The hook of one event: a bounded queue of its events and a worker thread
// that runs the hook for each of them in turn, in the order they came.
// Posting never waits, so neither the indication thread nor the user
// interface thread is held up by a hook; a hook that hangs is ended at its
// time limit and the next event runs after it. A full queue drops the new
// event (trace line). A hook that is missing, not executable or refused is
// skipped; the trace says so once until its state changes.
class HookQueue {
 public:
  struct Limits {
    Clock::Duration timeLimit{10000};  // then SIGTERM
    Clock::Duration killGrace{1000};   // after SIGTERM, then SIGKILL
    std::size_t capacity = 100;        // events waiting
  };
  // Makes the hook's environment; runs on the worker, only when the hook is there.
  using Job = std::function<std::vector<std::string>()>;

  HookQueue(std::string eventName, std::string path, Limits limits);
  // Stops at once (no time for waiting events) and joins the worker.
  ~HookQueue();
  HookQueue(const HookQueue&) = delete;
  HookQueue& operator=(const HookQueue&) = delete;

  // False when the event was dropped (the queue is full or stopping).
  bool Post(Job job);

  // The program ends: the worker runs what it can by the deadline, and a
  // running hook is ended so that the worker is done by then. Never waits.
  void BeginStop(Clock::TimePoint deadline);
  // Waits for the worker (after BeginStop).
  void Join();

  // Until nothing is queued or running (tests, tools).
  bool WaitIdle(Clock::Duration logicalTimeout);

 private:
  void Run();
  void RunOne(const Job& job);
  bool Runnable();
  Clock::TimePoint TerminateAt(Clock::TimePoint start) const;
  bool PastStopDeadline() const;

  const std::string name_;
  const std::string path_;
  const Limits limits_;
  HookFileCheck::Result lastSkip_{HookFileCheck::Verdict::kRunnable, {}};  // worker only

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  bool busy_ = false;
  std::atomic<Clock::TimePoint::rep> stopDeadline_;
  std::thread worker_;
};

}  // namespace lumo
