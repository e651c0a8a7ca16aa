#pragma once

namespace lumo {

// Tones of the message dialog (the colour of the short text).
enum Tone : int {
  kToneSuccess = 37,
  kToneError = 38,
  kToneWarning = 39,
  kToneInformation = 41,
  kToneNote = 42,
  kToneQuestion = 43,
};

// Button sets of the message dialog.
enum ButtonSet : int {
  kButtonsOk = 0,
  kButtonsOkCancel = 1,
  kButtonsYesNo = 4,
};

// Results of the message dialog. The close box always gives kResultCancel.
enum MessageResult : int {
  kResultOk = 0,
  kResultCancel = 1,
  kResultYes = 2,
  kResultNo = 3,
};

// Progress id that closes the progress window.
inline constexpr int kProgressClose = -1;

}  // namespace lumo
