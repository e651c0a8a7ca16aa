/*
 * Runs the hook of one event on a worker thread, fed through a queue. Post, BeginStop and WaitIdle
 * share the queue and its flags with the worker under one mutex, and one condition variable
 * announces changes in both directions. The worker holds the mutex only to take a job and to mark
 * itself busy or idle, not while a hook runs. The stop deadline is atomic because a running hook's
 * deadline is computed from it without the mutex.
 */
#include "app/call_hooks/hook_queue.h"

#include <limits>
#include <system_error>

#include "app/call_hooks/hook_process.h"
#include "platform/trace.h"

namespace lumo {

namespace {

// As the largest value it loses to whatever real deadline BeginStop compares it with.
constexpr auto kNoDeadline = std::numeric_limits<Clock::TimePoint::rep>::max();

long long Milliseconds(Clock::Duration duration) {
  return static_cast<long long>(duration.count());
}

}  // namespace

HookQueue::HookQueue(std::string eventName, std::string path, Limits limits)
    : name_(std::move(eventName)),
      path_(std::move(path)),
      limits_(limits),
      stopDeadline_(kNoDeadline) {
  // Started last, because Run uses the other members at once.
  worker_ = std::thread(&HookQueue::Run, this);
}

HookQueue::~HookQueue() {
  // A deadline of now leaves no time for the grace periods, so a running hook gets SIGTERM at its
  // next look at the deadline and waiting events are dropped.
  BeginStop(GetClock().Now());
  Join();
}

bool HookQueue::Post(Job job) {
  std::size_t waiting = 0;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // The count is kept so that the trace can be written after the mutex is released.
    waiting = queue_.size();
    if (waiting < limits_.capacity) queue_.push_back(std::move(job));
  }
  if (waiting >= limits_.capacity) {
    Trace("Hook %s: %zu events are waiting already; this one is dropped.\n", name_.c_str(),
          waiting);
    return false;
  }
  // The worker and callers of WaitIdle wait on the same condition; waking just one could pick the
  // wrong one.
  changed_.notify_all();
  return true;
}

void HookQueue::BeginStop(Clock::TimePoint deadline) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    auto rep = deadline.time_since_epoch().count();
    // The deadline only moves earlier: after 5000, a call with 8000 changes nothing and one with
    // 3000 takes effect.
    if (rep < stopDeadline_.load()) stopDeadline_.store(rep);
  }
  changed_.notify_all();
}

void HookQueue::Join() {
  // A second call finds nothing to join, so the destructor may follow an explicit Join.
  if (worker_.joinable()) worker_.join();
}

bool HookQueue::WaitIdle(Clock::Duration logicalTimeout) {
  std::unique_lock lock(mutex_);
  return GetClock().WaitFor(lock, changed_, logicalTimeout,
                            [this] { return queue_.empty() && !busy_; });
}

void HookQueue::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      // An empty queue here means the queue is stopping. Events still waiting at a stop are run
      // first, as long as time allows.
      if (queue_.empty()) return;
      if (stopping_ && PastStopDeadline()) {
        std::size_t left = queue_.size();
        queue_.clear();
        lock.unlock();
        Trace("Hook %s: %zu events not run, the program ends.\n", name_.c_str(), left);
        changed_.notify_all();
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the removal, otherwise WaitIdle could see an empty queue and no
      // busy worker just before the hook starts.
      busy_ = true;
    }
    RunOne(job);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    changed_.notify_all();
  }
}

// No time is left to run a hook and still end it by the stop deadline.
bool HookQueue::PastStopDeadline() const {
  return TerminateAt(GetClock().Now()) <= GetClock().Now();
}

Clock::TimePoint HookQueue::TerminateAt(Clock::TimePoint start) const {
  // With a start at 0, a limit of 10000, a grace of 1000 and a stop deadline of 5000, the result
  // is 3000: SIGTERM then, SIGKILL at 4000, given up at 5000.
  Clock::TimePoint own = start + limits_.timeLimit;
  auto stop = stopDeadline_.load();
  if (stop == kNoDeadline) return own;
  // SIGTERM, a grace, SIGKILL, a grace: all over by the deadline.
  Clock::TimePoint latest =
      Clock::TimePoint(Clock::TimePoint::duration(stop)) - 2 * limits_.killGrace;
  return std::min(own, latest);
}

bool HookQueue::Runnable() {
  HookFileCheck::Result check = HookFileCheck::Check(path_);
  // lastSkip_ starts as runnable, so the first skip is traced. A runnable result is stored too, so
  // a later relapse is reported again.
  bool changed = check.verdict != lastSkip_.verdict || check.reason != lastSkip_.reason;
  lastSkip_ = check;
  if (check.verdict == HookFileCheck::Verdict::kRunnable) return true;
  if (changed) {
    const char* action = check.verdict == HookFileCheck::Verdict::kRefused ? "refused" : "skipped";
    Trace("Hook %s (%s) %s: %s.\n", name_.c_str(), path_.c_str(), action, check.reason.c_str());
  }
  return false;
}

void HookQueue::RunOne(const Job& job) {
  // The file is checked anew for each event, so a hook installed or repaired while the program
  // runs is picked up.
  if (!Runnable()) return;
  HookProcess process(path_, job());
  // The start stays fixed while TerminateAt is evaluated on each request, which is how BeginStop
  // shortens a hook that is already running.
  const Clock::TimePoint start = GetClock().Now();
  HookProcess::Outcome outcome =
      process.Run([this, start] { return TerminateAt(start); }, limits_.killGrace,
                  [this](const char* stream, const std::string& line) {
                    Trace("Hook %s %s: %s\n", name_.c_str(), stream, line.c_str());
                  });
  const char* late = outcome.timedOut ? " (time limit passed)" : "";
  switch (outcome.end) {
    case HookProcess::End::kNotStarted:
      Trace("Hook %s could not start: %s.\n", name_.c_str(),
            std::generic_category().message(outcome.code).c_str());
      break;
    case HookProcess::End::kExited:
      Trace("Hook %s ended with status %d after %lld ms%s.\n", name_.c_str(), outcome.code,
            Milliseconds(outcome.took), late);
      break;
    case HookProcess::End::kSignalled:
      Trace("Hook %s ended by signal %d after %lld ms%s.\n", name_.c_str(), outcome.code,
            Milliseconds(outcome.took), late);
      break;
    case HookProcess::End::kAbandoned:
      Trace("Hook %s did not end after SIGKILL; it is left behind.\n", name_.c_str());
      break;
  }
}

}  // namespace lumo
