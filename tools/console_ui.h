#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "ui_port/ui_services.h"

namespace lumo {

// The user interface services on a console: messages go to standard error as
// "short text: explanation", status report lines to standard output. A yes/no
// question is asked on the terminal; without one it is answered "no".
// Services() hands it to the device link. Output from several threads (the
// reader and the indication thread) never mixes within a line.
class ConsoleUi : public MessageDisplay,
                  public ProgressDisplay,
                  public StatusReportSink,
                  public WindowEvents {
 public:
  explicit ConsoleUi(bool verbose);
  ConsoleUi(const ConsoleUi&) = delete;
  ConsoleUi& operator=(const ConsoleUi&) = delete;

  UiServices Services() { return UiServices{this, this, this, this}; }

  MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) override;
  MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                                ButtonSet buttons) override;
  void ShowProgress(ProgressTextId text, int percent) override;
  void AddEntry(const std::string& text, int extension, int unused) override;
  void PostWindowMessage(WindowMessage message, int extension,
                         std::optional<std::string> text) override;

  void PrintLine(const std::string& line);   // standard output
  void PrintError(const std::string& line);  // standard error
  void PrintRaw(const std::string& bytes);   // standard output, as they are
  // Whether any message was shown (the tool then exits with an error).
  bool MessageShown() const;

 private:
  MessageResult Ask(const std::string& text, const std::string& explanation, ButtonSet buttons);
  void Write(std::FILE* stream, const std::string& line);

  bool verbose_;
  bool interactive_;
  mutable std::mutex mutex_;
  bool messageShown_ = false;
};

}  // namespace lumo
