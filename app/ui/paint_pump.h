#pragma once

namespace lumo {

// The user interface thread's inner pass over its events while it is busy
// inside a command: a wait for the telephone system (through the program
// clock) or the progress window's repaint. It processes paint, timer and
// socket events, never user input. Handlers of window messages and dialogs
// handed over from other threads must not run inside it, nested in the
// command that is busy: their receivers hold them while Running() and take
// them when the command is over.
class PaintPump {
 public:
  // One pass; on the user interface thread only.
  static void Run();
  // True while a pass runs (on the user interface thread, inside a command).
  static bool Running();
};

}  // namespace lumo
