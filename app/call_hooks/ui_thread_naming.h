#pragma once

#include <functional>
#include <memory>

#include "app/caller_naming.h"
#include "platform/clock.h"

namespace lumo {

// Lets the hooks' workers name numbers with a naming that belongs to the
// user interface thread (the address table is used there only): each request
// is handed to that thread and waited for at most maxWait, after which the
// number stays unnamed (the thread may be busy with the telephone system).
// The user interface thread never waits for a worker.
class UiThreadNaming {
 public:
  // Runs a function on the user interface thread later; never waits.
  using Post = std::function<void(std::function<void()>)>;

  UiThreadNaming(Post post, CallerNaming naming, Clock::Duration maxWait = Clock::Duration(2000));
  // Disable().
  ~UiThreadNaming();
  UiThreadNaming(const UiThreadNaming&) = delete;
  UiThreadNaming& operator=(const UiThreadNaming&) = delete;

  // For any thread but the user interface thread; empty when there is no
  // post. Its copies outlive this object safely: they name nothing then.
  CallerNaming Naming() const;

  // On the user interface thread, before what the naming uses goes away:
  // from now on nothing is named, and waiting workers return at once.
  void Disable();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumo
