#pragma once

#include "resources/string_ids.h"

namespace lumo {

// The id that closes the progress window (its percentage is ignored).
inline constexpr ProgressTextId kProgressClose{-1};

// The single progress window: a text and a percentage (0..100);
// kProgressClose closes it.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void ShowProgress(ProgressTextId text, int percent) = 0;
};

}  // namespace lumo
