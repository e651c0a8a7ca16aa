/*
 * Keeps one program-wide UiServices value, to which the free functions forward. ScopedProgramUi
 * saves the current value before replacing it and puts it back when destroyed, so nested scopes
 * must end in reverse order.
 */
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

// Written only by ScopedProgramUi, while no other thread runs.
UiServices& Installed() {
  // Built on first use; its pointers stay null until something is installed.
  static UiServices services;
  return services;
}

}  // namespace

ScopedProgramUi::ScopedProgramUi(const UiServices& services) : previous_(Installed()) {
  Installed() = services;
}

ScopedProgramUi::~ScopedProgramUi() {
  Installed() = previous_;
}

const UiServices& ProgramUi() {
  return Installed();
}

MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) {
  return ProgramUi().ShowMessage(id, tone, buttons);
}

MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                              ButtonSet buttons) {
  return ProgramUi().ShowMessageText(text, explanation, tone, buttons);
}

void ShowProgress(ProgressTextId text, int percent) {
  ProgramUi().ShowProgress(text, percent);
}

}  // namespace lumo
