#pragma once

namespace lumo {

// Where the lamp thread shows an extension's lamp. The desktop program hands
// the icon over to its user interface thread; tests record it.
class LampDisplay {
 public:
  virtual ~LampDisplay() = default;
  // extension 0..3; iconId is one of the lamp icons 12..16.
  virtual void ShowLampIcon(int extension, int iconId) = 0;
};

}  // namespace lumo
