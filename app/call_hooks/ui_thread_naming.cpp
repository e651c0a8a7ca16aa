#include "app/call_hooks/ui_thread_naming.h"

#include <condition_variable>
#include <mutex>

namespace lumo {

struct UiThreadNaming::State {
  Post post;
  CallerNaming naming;  // used on the user interface thread only
  Clock::Duration maxWait;
  std::mutex mutex;
  std::condition_variable answered;
  bool enabled = true;
};

namespace {

struct Request {
  bool done = false;
  std::optional<std::string> name;
};

}  // namespace

UiThreadNaming::UiThreadNaming(Post post, CallerNaming naming, Clock::Duration maxWait)
    : state_(std::make_shared<State>()) {
  state_->post = std::move(post);
  state_->naming = std::move(naming);
  state_->maxWait = maxWait;
}

UiThreadNaming::~UiThreadNaming() {
  Disable();
}

void UiThreadNaming::Disable() {
  {
    std::lock_guard lock(state_->mutex);
    state_->enabled = false;
  }
  state_->answered.notify_all();
}

CallerNaming UiThreadNaming::Naming() const {
  if (!state_->post || !state_->naming) return CallerNaming();
  return [state = state_](const std::string& number) -> std::optional<std::string> {
    auto request = std::make_shared<Request>();
    std::unique_lock lock(state->mutex);
    if (!state->enabled) return std::nullopt;
    // Posted under the lock: once Disable returned, nothing more is posted.
    state->post([state, request, number] {
      // On the user interface thread, where Disable runs too: the naming
      // cannot be disabled while it runs.
      bool enabled;
      {
        std::lock_guard lock(state->mutex);
        enabled = state->enabled;
      }
      std::optional<std::string> name = enabled ? state->naming(number) : std::nullopt;
      {
        std::lock_guard lock(state->mutex);
        request->name = std::move(name);
        request->done = true;
      }
      state->answered.notify_all();
    });
    GetClock().WaitFor(lock, state->answered, state->maxWait,
                       [&] { return request->done || !state->enabled; });
    return request->done ? request->name : std::nullopt;
  };
}

}  // namespace lumo
