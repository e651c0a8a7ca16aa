#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui_port/ui_services.h"

namespace lumo::test {

// Records every call the core makes to the user interface, answers messages
// from a queue of prepared results, and installs itself while it lives.
class RecordingUi : public MessageDisplay,
                    public ProgressDisplay,
                    public StatusReportSink,
                    public WindowEvents {
 public:
  struct Message {
    int id;  // -1 for ShowMessageText
    int tone;
    int buttons;
    std::string text;
  };
  struct Progress {
    int id;
    int percent;
  };
  struct StatusLine {
    std::string text;
    int extension;
  };
  struct Posted {
    int message;
    int extension;
    std::optional<std::string> text;
  };

  RecordingUi();
  ~RecordingUi() override;

  // Results returned by the next messages, in order; then defaultAnswer.
  void QueueAnswers(std::vector<int> answers);
  void SetDefaultAnswer(int answer);

  int ShowMessage(int id, int tone, int buttons) override;
  int ShowMessageText(const std::string& text, const std::string& explanation, int tone,
                      int buttons) override;
  void ShowProgress(int id, int percent) override;
  void AddEntry(const std::string& text, int extension, int unused) override;
  void PostWindowMessage(int message, int extension, std::optional<std::string> text) override;

  std::vector<Message> Messages() const;
  std::vector<int> MessageIds() const;
  std::vector<Progress> ProgressCalls() const;
  std::vector<StatusLine> StatusLines() const;
  std::vector<Posted> PostedMessages() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  int defaultAnswer_ = kResultCancel;
  std::vector<Message> messages_;
  std::vector<Progress> progress_;
  std::vector<StatusLine> statusLines_;
  std::vector<Posted> posted_;
  ScopedUiServices* scope_ = nullptr;
};

}  // namespace lumo::test
