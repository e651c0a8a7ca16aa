#pragma once

#include "platform/clock.h"

namespace lumo {

// The main window's lamp thread, which animates the lamp states the
// indication thread keeps (CIndThread::LampState). The indication thread
// starts it once the main window is known and stops it when it ends itself.
class LampThreadControl {
 public:
  virtual ~LampThreadControl() = default;
  virtual void StartLampThread() = 0;
  // Asks the lamp thread to end and waits at most maxWait for it.
  virtual void StopLampThread(Clock::Duration maxWait) = 0;
};

}  // namespace lumo
