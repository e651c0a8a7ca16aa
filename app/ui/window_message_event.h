#pragma once

#include <QEvent>
#include <optional>
#include <string>

#include "ui_port/window_events.h"

namespace lumo {

// A window message of the device link's threads or the lamp thread, or a
// lamp icon from the lamp thread, queued to the main window.
class WindowMessageEvent : public QEvent {
 public:
  static QEvent::Type MessageType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  static QEvent::Type LampType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  WindowMessageEvent(WindowMessage message, int extension, std::optional<std::string> text)
      : QEvent(MessageType()), message_(message), extension_(extension), text_(std::move(text)) {}
  // A lamp icon: extension and icon id.
  WindowMessageEvent(int extension, int iconId)
      : QEvent(LampType()),
        message_(WindowMessage::kLampChanged),
        extension_(extension),
        iconId_(iconId) {}

  WindowMessage Message() const { return message_; }
  int Extension() const { return extension_; }
  const std::optional<std::string>& TextBlock() const { return text_; }
  int IconId() const { return iconId_; }

 private:
  WindowMessage message_;
  int extension_;
  std::optional<std::string> text_;
  int iconId_ = 0;
};

}  // namespace lumo
