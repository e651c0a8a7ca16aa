#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/config_transfer.h"
#include "settings/exchange_diversion_rows.h"
#include "tests/device_link/sim_link_fixture.h"

namespace lumo::test {

// A page of the MSN or second-B-channel group: records what it was shown and
// writes a prepared configuration.
class RecordingPage : public ConfigurationView {
 public:
  void ShowConfiguration(const CSettings& settings) override { shown.push_back(settings); }
  void WriteConfiguration(CSettings& settings) override { settings = toWrite; }

  std::vector<CSettings> shown;
  CSettings toWrite;
};

// The exchange page: its rows merge the reports as the page would after the
// hand-over (here right away, under a lock); it notes the thread of each.
class RecordingExchangePage : public ExchangeDiversionView {
 public:
  int WriteEntries(CSettings& settings) override {
    std::lock_guard lock(mutex_);
    return toWrite.WriteInto(settings);
  }
  void ClearRows() override {
    std::lock_guard lock(mutex_);
    rows.Clear();
    ++clears;
  }
  void PostDiversionReport(const ExchangeDiversionEntry& report) override {
    std::lock_guard lock(mutex_);
    rows = ExchangeDiversionRows::Merge(rows, report);
    reports.push_back(report);
    threads.push_back(std::this_thread::get_id());
  }
  ExchangeDiversionRows Rows() {
    std::lock_guard lock(mutex_);
    return rows;
  }
  std::size_t Reports() {
    std::lock_guard lock(mutex_);
    return reports.size();
  }

  ExchangeDiversionRows toWrite;
  ExchangeDiversionRows rows;
  int clears = 0;
  std::vector<ExchangeDiversionEntry> reports;
  std::vector<std::thread::id> threads;

 private:
  std::mutex mutex_;
};

// The transfers against the simulated telephone system on a pseudo-terminal.
// One timeline holds, in their order, the progress calls (P: "P22089/20" for
// kLoadingMsns at 20 %, "P-1/100" for the close) and the requests the device
// received ("01", "89[2]" for the factory settings, "88 0 MSN>TARGET" for an
// exchange diversion step).
class TransferFixture : public SimLinkFixture {
 protected:
  explicit TransferFixture(sim::SimOptions options = {}) : SimLinkFixture(std::move(options)) {
    device_.SetFrameObserver(
        [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          if (fromPc && !(code & 0x40)) Note(FrameText(code, data), GetClock().Now());
        });
  }
  ~TransferFixture() override { device_.SetFrameObserver(nullptr); }

  void SetUp() override {
    OpenLink();
    ClearTimeline();
  }

  static std::string FrameText(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", code);
    std::string text = hex;
    if (code == 0x89 && data.size() == 1) text += "[" + std::to_string(data[0]) + "]";
    if (code == 0x88 && data.size() == 44) {
      auto field = [&](std::size_t at) {
        return std::string(reinterpret_cast<const char*>(&data[at]));
      };
      text += " " + std::to_string(data[0]) + " " + field(2) + ">" + field(23);
    }
    return text;
  }

  void Note(const std::string& entry, Clock::TimePoint at) {
    std::lock_guard lock(timelineMutex_);
    timeline_.push_back(entry);
    times_.push_back(at);
  }
  std::vector<std::string> Timeline() {
    std::lock_guard lock(timelineMutex_);
    return timeline_;
  }
  Clock::TimePoint TimeOf(std::size_t index) {
    std::lock_guard lock(timelineMutex_);
    return times_.at(index);
  }
  void ClearTimeline() {
    std::lock_guard lock(timelineMutex_);
    timeline_.clear();
    times_.clear();
    ui_.Clear();
  }

  using Id = ProgressTextId;

  // A progress call as the timeline shows it.
  static std::string P(ProgressTextId id, int percent) {
    return "P" + std::to_string(static_cast<int>(id)) + "/" + std::to_string(percent);
  }
  // The load sequences as the timeline shows them.
  static std::vector<std::string> LoadExtensionsTimeline() {
    return {P(Id::kLoadingMsns, 20),
            "01",
            P(Id::kLoadingExternalLines, 40),
            "02",
            P(Id::kLoadingCallWaitingSuppression, 60),
            "03",
            P(Id::kLoadingGroupCall, 80),
            "04",
            P(Id::kLoadingClipClir, 100),
            "07",
            P(kProgressClose, 100)};
  }
  static std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  class TimelineProgress : public ProgressDisplay {
   public:
    explicit TimelineProgress(TransferFixture& fixture) : fixture_(fixture) {}
    void ShowProgress(ProgressTextId id, int percent) override {
      fixture_.Note(P(id, percent), GetClock().Now());
    }

   private:
    TransferFixture& fixture_;
  };

  TimelineProgress progress_{*this};
  // The recorder's messages and status lines with the timeline's progress.
  const UiServices services_{&ui_, &progress_, &ui_, &ui_};
  KnownConfiguration known_;

 private:
  std::mutex timelineMutex_;
  std::vector<std::string> timeline_;
  std::vector<Clock::TimePoint> times_;
};

}  // namespace lumo::test
