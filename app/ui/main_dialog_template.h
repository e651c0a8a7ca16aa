#pragma once

#include <QWidget>
#include <optional>

#include "app/ui/main_window_ids.h"
#include "resources/string_ids.h"

namespace lumo {

class DialogUnits;

// Template 400 of the main window: 401 x 231 dialog units. Creates every
// control at its place as a child of the client widget, each named by its
// ControlId (objectName "1012" and so on). The top 12 units stay free for the
// tool bar and the bottom 10 for the status bar, both created at run time.
class MainDialogTemplate {
 public:
  static constexpr int kWidth = 401;
  static constexpr int kHeight = 231;

  enum class Kind {
    kGroup,
    kStatic,
    kNumber,
    kRadio,
    kLamp,
    kLegendLamp,
    kIconButton,
    kCheckButton,
    kPushButton,
    kAddressList,
    kStatusList,
    kEdit
  };

  struct Control {
    std::optional<ControlId> id;  // none for pictures
    Kind kind;
    int x, y, width, height;
    StringId text;          // kNoText: none
    int iconId;             // 0: none
    const char* fixedText;  // texts that are not in the string table ("1".."4")
  };

  static void Create(QWidget* client, const DialogUnits& units);
};

}  // namespace lumo
