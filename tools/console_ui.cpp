/*
 * Puts messages, progress, report lines and window events on a terminal. Both message calls end in
 * Ask, which prints the text and, for a yes/no or retry question, reads one line from standard
 * input. Output is written under one mutex, held per line or block but not while waiting for an
 * answer, so other threads can go on printing. The same mutex guards the flag behind MessageShown.
 */
#include "tools/console_ui.h"

#include <unistd.h>

#include <iostream>

#include "resources/string_table.h"

namespace lumo {

namespace {

std::string JoinMessage(const std::string& text, const std::string& explanation) {
  if (explanation.empty()) return text;
  if (text.empty()) return explanation;
  return text + ": " + explanation;
}

std::string ExtensionPrefix(int extension) {
  // Extensions count from 0 inside and from 1 on screen: 0 gives "[1] ", while -1 gives no prefix.
  if (extension < 0) return {};
  return "[" + std::to_string(extension + 1) + "] ";
}

}  // namespace

ConsoleUi::ConsoleUi(bool verbose) : verbose_(verbose), interactive_(isatty(STDIN_FILENO) == 1) {}

MessageResult ConsoleUi::ShowMessage(MessageId id, Tone, ButtonSet buttons) {
  return Ask(LoadString(id), LoadExplanation(id), buttons);
}

MessageResult ConsoleUi::ShowMessageText(const std::string& text, const std::string& explanation,
                                         Tone, ButtonSet buttons) {
  return Ask(text, explanation, buttons);
}

MessageResult ConsoleUi::Ask(const std::string& text, const std::string& explanation,
                             ButtonSet buttons) {
  {
    std::lock_guard lock(mutex_);
    // Set before any answer is read, so a question answered with yes counts as shown too.
    messageShown_ = true;
  }
  // The lock is released by now, because PrintError takes the same non-recursive mutex.
  PrintError(JoinMessage(text, explanation));
  // A retry question is asked like a yes/no one: yes tries again.
  const bool retry = buttons == ButtonSet::kRetryCancel;
  const MessageResult yesAnswer = retry ? MessageResult::kRetry : MessageResult::kYes;
  const MessageResult noAnswer = retry ? MessageResult::kCancel : MessageResult::kNo;
  // Any other button set is not asked about: even kOkCancel yields kOk without reading input.
  if (buttons != ButtonSet::kYesNo && !retry) return MessageResult::kOk;
  if (!interactive_) {
    PrintError("(no terminal: answered no)");
    return noAnswer;
  }
  {
    std::lock_guard lock(mutex_);
    std::fputs("[s/N] ", stderr);
    std::fflush(stderr);
  }
  std::string answer;
  // End of input counts as no, as does an empty line below.
  if (!std::getline(std::cin, answer)) return noAnswer;
  bool yes = !answer.empty() &&
             (answer[0] == 's' || answer[0] == 'S' || answer[0] == 'y' || answer[0] == 'Y');
  return yes ? yesAnswer : noAnswer;
}

void ConsoleUi::ShowProgress(ProgressTextId text, int percent) {
  if (!verbose_ || text == kProgressClose) return;
  PrintError(LoadString(text) + " (" + std::to_string(percent) + " %)");
}

void ConsoleUi::AddEntry(const std::string& text, int extension, int) {
  PrintLine(ExtensionPrefix(extension) + text);
}

void ConsoleUi::PostWindowMessage(WindowMessage message, int extension,
                                  std::optional<std::string> text) {
  if (!verbose_) return;
  PrintError("window message " + std::to_string(static_cast<int>(message)) + " " +
             ExtensionPrefix(extension) + (text ? "\"" + *text + "\"" : std::string("-")));
}

void ConsoleUi::PrintLine(const std::string& line) {
  Write(stdout, line);
}

void ConsoleUi::PrintError(const std::string& line) {
  Write(stderr, line);
}

void ConsoleUi::PrintRaw(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void ConsoleUi::Write(std::FILE* stream, const std::string& line) {
  std::lock_guard lock(mutex_);
  // fputs stops at a zero byte; PrintRaw writes by length and keeps such bytes.
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

bool ConsoleUi::MessageShown() const {
  std::lock_guard lock(mutex_);
  return messageShown_;
}

}  // namespace lumo
