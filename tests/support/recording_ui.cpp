/*
 * Stands in for the user interface: messages, progress, status lines and window messages are
 * appended to vectors under one mutex, and the getters return copies taken under the same lock.
 * Both message calls go through Record, which stores the message, runs the hook and then takes the
 * answer from the queue or, when that is empty, the default. Clear empties the records but leaves
 * queued answers, the default answer and the hook in place.
 */
#include "tests/support/recording_ui.h"

namespace lumo::test {

void RecordingUi::QueueAnswers(std::vector<MessageResult> answers) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void RecordingUi::SetDefaultAnswer(MessageResult answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = answer;
}

// The caller must hold mutex_, as Record does; the mutex is not recursive, so locking it here
// again would be an error.
MessageResult RecordingUi::Answer() {
  if (answers_.empty()) return defaultAnswer_;
  MessageResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingUi::SetMessageHook(std::function<void(const Message&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

MessageResult RecordingUi::Record(Message message) {
  std::function<void(const Message&)> hook;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    // Copied so that the hook runs with the lock released: it may call QueueAnswers,
    // SetMessageHook or a getter without deadlock.
    hook = hook_;
  }
  if (hook) hook(message);
  // Answered only after the hook, so an answer the hook queues can serve this same message.
  std::lock_guard lock(mutex_);
  return Answer();
}

MessageResult RecordingUi::ShowMessage(MessageId id, Tone tone, ButtonSet buttons) {
  return Record({id, tone, buttons, {}, {}});
}

MessageResult RecordingUi::ShowMessageText(const std::string& text, const std::string& explanation,
                                           Tone tone, ButtonSet buttons) {
  return Record({std::nullopt, tone, buttons, text, explanation});
}

void RecordingUi::ShowProgress(ProgressTextId id, int percent) {
  std::lock_guard lock(mutex_);
  progress_.push_back({id, percent});
}

void RecordingUi::AddEntry(const std::string& text, int extension, int) {
  std::lock_guard lock(mutex_);
  statusLines_.push_back({text, extension});
}

void RecordingUi::PostWindowMessage(WindowMessage message, int extension,
                                    std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  posted_.push_back({message, extension, std::move(text)});
}

std::vector<RecordingUi::Message> RecordingUi::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

MessageList RecordingUi::MessageIds() const {
  std::lock_guard lock(mutex_);
  MessageList ids;
  for (const auto& m : messages_) ids.push_back(m.id);
  return ids;
}

std::vector<RecordingUi::Progress> RecordingUi::ProgressCalls() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<RecordingUi::StatusLine> RecordingUi::StatusLines() const {
  std::lock_guard lock(mutex_);
  return statusLines_;
}

std::vector<RecordingUi::Posted> RecordingUi::PostedMessages() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

void RecordingUi::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  progress_.clear();
  statusLines_.clear();
  posted_.clear();
}

}  // namespace lumo::test
