/*
 * Turns calls from other threads into events posted to one target object, which handles them on
 * its own thread. The mutex covers the target pointer, so a post either completes before Detach or
 * finds no target.
 */
#include "app/ui/window_event_poster.h"

#include <QCoreApplication>

#include "app/ui/window_message_event.h"

namespace lumo {

WindowEventPoster::WindowEventPoster(QObject* target) : target_(target) {}

WindowEventPoster::~WindowEventPoster() {
  Detach();
}

void WindowEventPoster::PostWindowMessage(WindowMessage message, int extension,
                                          std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  if (!target_) return;
  // The event queue takes ownership of the new event and deletes it after delivery.
  QCoreApplication::postEvent(target_, new WindowMessageEvent(message, extension, std::move(text)));
}

void WindowEventPoster::ShowLampIcon(int extension, int iconId) {
  std::lock_guard lock(mutex_);
  if (!target_) return;
  QCoreApplication::postEvent(target_, new WindowMessageEvent(extension, iconId));
}

void WindowEventPoster::Detach() {
  std::lock_guard lock(mutex_);
  // Events already queued are dropped too, under the same lock that clears the target, so none can
  // slip in between. Other kinds of events stay queued. A second call finds no target, which lets
  // the destructor follow an explicit Detach.
  if (target_) QCoreApplication::removePostedEvents(target_, WindowMessageEvent::MessageType());
  if (target_) QCoreApplication::removePostedEvents(target_, WindowMessageEvent::LampType());
  target_ = nullptr;
}

}  // namespace lumo
