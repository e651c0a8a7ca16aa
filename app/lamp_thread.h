#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <thread>

#include "app/lamp_display.h"
#include "device_link/lamp_thread_control.h"
#include "platform/manual_reset_event.h"
#include "ui_port/ui_services.h"

namespace lumo {

// Animates the four extension lamps from the lamp states that the device
// link's indication handling keeps. It visits one extension every 50 ms, shows
// a changed state at once, lets blinking states alternate every 400 ms and
// posts WindowMessage::kExtensionPresence when an extension goes away (state
// 255) or comes back.
class CLampThread final : public LampThreadControl {
 public:
  using StateSource = std::function<int(int extension)>;

  // Icons shown for a lamp state; second is the alternate icon of a blinking
  // state (0 for steady states).
  struct LampIcons {
    int first;
    int second;
  };
  static constexpr int kStateAbsent = 255;
  static LampIcons IconsFor(int state);

  // The presence messages go to ui's window events.
  CLampThread(StateSource stateOf, LampDisplay& display, const UiServices& ui);
  ~CLampThread() override;
  CLampThread(const CLampThread&) = delete;
  CLampThread& operator=(const CLampThread&) = delete;

  void Start();
  // Sets the stop event and waits for the thread (it ends within one 50 ms step).
  void Stop();
  bool IsRunning() const;

  // LampThreadControl: the indication thread starts the lamps once the main
  // window is known and stops them when it ends. The thread ends within one
  // 50 ms step, well inside maxWait.
  void StartLampThread() override { Start(); }
  void StopLampThread(Clock::Duration /*maxWait*/) override { Stop(); }

 private:
  struct LampMemory {
    int lastShown = kStateAbsent;
    bool present = true;
    int blinkCounter = 0;
    bool blinkPhase = false;
  };

  void Run();
  void Visit(int extension, LampMemory& lamp);

  StateSource stateOf_;
  LampDisplay& display_;
  const UiServices ui_;
  ManualResetEvent stopEvent_;
  // Start and Stop come from the indication thread and the user interface thread.
  mutable std::mutex controlMutex_;
  std::thread thread_;
};

}  // namespace lumo
