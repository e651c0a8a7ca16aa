#pragma once

#include <functional>

#include "platform/clock.h"

namespace lumo::test {

// Polls condition every `poll` of the program clock until it holds (true) or
// `timeout` of the program clock passed (false). For what another thread
// brings about with no event to wait on: a test under a ScaledClock then
// waits in its own time.
bool WaitUntil(const std::function<bool()>& condition, Clock::Duration timeout,
               Clock::Duration poll = Clock::Duration(10));

}  // namespace lumo::test
