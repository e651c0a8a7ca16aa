#pragma once

namespace lumo {

// Tones of the message dialog (the colour of the short text).
enum class Tone : int {
  kSuccess = 37,
  kError = 38,
  kWarning = 39,
  kInformation = 41,
  kNote = 42,
  kQuestion = 43,
};

// Button sets of the message dialog.
enum class ButtonSet : int {
  kOk = 0,
  kOkCancel = 1,
  kYesNo = 4,
  kRetryCancel = 5,  // a failed step the user may try again
};

// Results of the message dialog. The close box always gives kCancel; callers
// compare only with the result they expect (a yes/no question is "yes" only
// for kYes).
enum class MessageResult : int {
  kOk = 0,
  kCancel = 1,
  kYes = 2,
  kNo = 3,
  kRetry = 4,
};

}  // namespace lumo
