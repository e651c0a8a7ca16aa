#pragma once

#include <string>

#include "ui_port/ui_services.h"

namespace lumo {

// The program's own services, behind the few calls that the user interface
// code makes program-wide: ShowMessage, ShowMessageText and ShowProgress
// below, used by the windows and dialogs on the user interface thread. The
// core does not use them: its objects get their services where they are
// built (UiServices).
//
// The rule: the program installs its services once, before it starts any
// thread, and keeps them until every thread has ended; nothing changes them
// in between. A test installs its own the same way, around the objects it
// tests. Without an installed ScopedProgramUi the calls behave as a silent
// user.
class ScopedProgramUi {
 public:
  explicit ScopedProgramUi(const UiServices& services);
  // Restores the services installed before.
  ~ScopedProgramUi();
  ScopedProgramUi(const ScopedProgramUi&) = delete;
  ScopedProgramUi& operator=(const ScopedProgramUi&) = delete;

 private:
  UiServices previous_;
};

// The installed services.
const UiServices& ProgramUi();

MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons);
MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                              ButtonSet buttons);
void ShowProgress(ProgressTextId text, int percent);

}  // namespace lumo
