#pragma once

namespace lumo {

// The single progress window: a string id and a percentage; kProgressClose
// (-1) closes it.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void ShowProgress(int id, int percent) = 0;
};

}  // namespace lumo
