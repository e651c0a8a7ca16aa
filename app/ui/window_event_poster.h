#pragma once

#include <QObject>
#include <mutex>

#include "app/lamp_display.h"
#include "ui_port/window_events.h"

namespace lumo {

// Hands the window messages of the device link's threads and the lamp
// thread's icons to the main window as queued events: widgets are touched on
// the user interface thread only. Posting never waits. Detach() (before the
// window goes) makes later posts do nothing.
class WindowEventPoster final : public WindowEvents, public LampDisplay {
 public:
  explicit WindowEventPoster(QObject* target);
  ~WindowEventPoster() override;

  void PostWindowMessage(WindowMessage message, int extension,
                         std::optional<std::string> text) override;
  void ShowLampIcon(int extension, int iconId) override;
  void Detach();

 private:
  std::mutex mutex_;
  QObject* target_;
};

}  // namespace lumo
