#include "tests/support/recording_ui.h"

namespace lumo::test {

RecordingUi::RecordingUi() {
  scope_ = new ScopedUiServices(UiServices{this, this, this, this});
}

RecordingUi::~RecordingUi() {
  delete scope_;
}

void RecordingUi::QueueAnswers(std::vector<int> answers) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void RecordingUi::SetDefaultAnswer(int answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = answer;
}

int RecordingUi::ShowMessage(int id, int tone, int buttons) {
  std::lock_guard lock(mutex_);
  messages_.push_back({id, tone, buttons, {}});
  if (answers_.empty()) return defaultAnswer_;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

int RecordingUi::ShowMessageText(const std::string& text, const std::string&, int tone,
                                 int buttons) {
  std::lock_guard lock(mutex_);
  messages_.push_back({-1, tone, buttons, text});
  if (answers_.empty()) return defaultAnswer_;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingUi::ShowProgress(int id, int percent) {
  std::lock_guard lock(mutex_);
  progress_.push_back({id, percent});
}

void RecordingUi::AddEntry(const std::string& text, int extension, int) {
  std::lock_guard lock(mutex_);
  statusLines_.push_back({text, extension});
}

void RecordingUi::PostWindowMessage(int message, int extension, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  posted_.push_back({message, extension, std::move(text)});
}

std::vector<RecordingUi::Message> RecordingUi::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<int> RecordingUi::MessageIds() const {
  std::lock_guard lock(mutex_);
  std::vector<int> ids;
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
