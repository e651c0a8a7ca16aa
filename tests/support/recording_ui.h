#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/id_printers.h"
#include "ui_port/ui_services.h"

namespace lumo::test {

// Records every call an object makes to the user interface and answers
// messages from a queue of prepared results. Services() is what the objects
// under test are given.
class RecordingUi : public MessageDisplay,
                    public ProgressDisplay,
                    public StatusReportSink,
                    public WindowEvents {
 public:
  struct Message {
    std::optional<MessageId> id;  // none for ShowMessageText
    Tone tone;
    ButtonSet buttons;
    std::string text;
    std::string explanation;  // ShowMessageText only
  };
  struct Progress {
    ProgressTextId id;
    int percent;
  };
  struct StatusLine {
    std::string text;
    int extension;
  };
  struct Posted {
    WindowMessage message;
    int extension;
    std::optional<std::string> text;
  };

  UiServices Services() { return UiServices{this, this, this, this}; }

  // Results returned by the next messages, in order; then defaultAnswer.
  void QueueAnswers(std::vector<MessageResult> answers);
  void SetDefaultAnswer(MessageResult answer);
  // Called with each message before it is answered (outside the recorder's
  // lock): a test acts there as the user would while the message is shown.
  void SetMessageHook(std::function<void(const Message&)> hook);

  MessageResult ShowMessage(MessageId id, Tone tone, ButtonSet buttons) override;
  MessageResult ShowMessageText(const std::string& text, const std::string& explanation, Tone tone,
                                ButtonSet buttons) override;
  void ShowProgress(ProgressTextId id, int percent) override;
  void AddEntry(const std::string& text, int extension, int unused) override;
  void PostWindowMessage(WindowMessage message, int extension,
                         std::optional<std::string> text) override;

  std::vector<Message> Messages() const;
  lumo::MessageList MessageIds() const;
  std::vector<Progress> ProgressCalls() const;
  std::vector<StatusLine> StatusLines() const;
  std::vector<Posted> PostedMessages() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  MessageResult Record(Message message);
  MessageResult Answer();

  std::deque<MessageResult> answers_;
  MessageResult defaultAnswer_ = MessageResult::kCancel;
  std::function<void(const Message&)> hook_;
  std::vector<Message> messages_;
  std::vector<Progress> progress_;
  std::vector<StatusLine> statusLines_;
  std::vector<Posted> posted_;
};

}  // namespace lumo::test
