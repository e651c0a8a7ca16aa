// The firmware update end to end through the procedure (file check, loader
// reset, every record with its status text and progress, the page's view
// calls) against the simulated telephone system on a pseudo-terminal paced
// at 19200 baud (10 bits a byte). The figure is the sending phase, from the
// status "Se inicia el proceso..." to the reset after the last record,
// against its baseline from the same run: the time the bytes that crossed
// the line in that phase (both directions) need at the line rate.
// line_fraction = baseline / measured, at 1k, 10k and 100k of firmware data.
// Real time throughout (the program clock is the system clock).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "device_link/device_link.h"
#include "resources/string_table.h"
#include "settings/settings.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "tests/update/update_fixtures.h"
#include "update/update_procedure.h"

namespace {

using Clock = std::chrono::steady_clock;

// Marks the sending phase by the status texts that open and close it.
class TimingView : public lumo::test::RecordingPageView {
 public:
  TimingView(std::string path, lumo::sim::PtySimulator& simulator)
      : RecordingPageView(std::move(path)), simulator_(simulator) {}

  void SetStatusText(const std::string& text) override {
    if (text == lumo::LoadString(lumo::StringId::kUpdateStarting)) {
      start = Clock::now();
      bytesAtStart = Wire();
    } else if (text == lumo::LoadString(lumo::StringId::kUpdateSendingReset) && start && !end) {
      end = Clock::now();
      bytesAtEnd = Wire();
    }
    ++statusCalls;
  }
  void SetProgress(int) override { ++progressCalls; }

  std::uint64_t Wire() const { return simulator_.BytesReceived() + simulator_.BytesSent(); }

  std::optional<Clock::time_point> start;
  std::optional<Clock::time_point> end;
  std::uint64_t bytesAtStart = 0;
  std::uint64_t bytesAtEnd = 0;
  long statusCalls = 0;
  long progressCalls = 0;

 private:
  lumo::sim::PtySimulator& simulator_;
};

void BM_PacedUpdateThroughTheProcedure(benchmark::State& state) {
  const std::size_t firmwareBytes = static_cast<std::size_t>(state.range(0));
  lumo::test::TempFolder folder;
  const std::string path =
      lumo::test::MakeUpdateFile(folder.Path(), "bench.dat", "KBQ-V2", "010400",
                                 {lumo::test::FirmwareImage(firmwareBytes, "01.04.00", 1)});
  if (path.empty()) {
    state.SkipWithError("srec_cat (Debian package srecord) is needed");
    return;
  }
  lumo::test::PtyLink links(9);
  lumo::sim::SimDevice device;
  lumo::sim::PtySimulator simulator(device, /*paceAtLineRate=*/true);
  links.LinkAlso(3, simulator.SlavePath());
  lumo::DeviceLink link(3, 19200, 1, lumo::UiServices{});
  link.Open(false);
  lumo::CSettings settings;
  lumo::IdentificationInfo info;
  if (!link.Identify(&info)) {
    state.SkipWithError("no identification");
    return;
  }
  settings.Controller = info.type;
  settings.UpdateType = info.update;

  // Yes to the question; every other message (none expected) is a failure.
  struct Yes final : lumo::MessageDisplay {
    lumo::MessageResult ShowMessage(lumo::MessageId id, lumo::Tone, lumo::ButtonSet) override {
      if (id != lumo::MessageId::kRunUpdate && id != lumo::MessageId::kUpdateFinished) ++others;
      return lumo::MessageResult::kYes;
    }
    lumo::MessageResult ShowMessageText(const std::string&, const std::string&, lumo::Tone,
                                        lumo::ButtonSet) override {
      ++others;
      return lumo::MessageResult::kOk;
    }
    int others = 0;
  } messages;
  lumo::UiServices ui;
  ui.messages = &messages;

  double measured = 0, baseline = 0, wire = 0;
  for (auto _ : state) {
    settings.Version = "01.03.36";
    TimingView view(path, simulator);
    const bool done = lumo::UpdateProcedure(link, settings, view, ui, {}).Transmit();
    if (!done || messages.others != 0 || !view.start || !view.end) {
      state.SkipWithError("the update failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(*view.end - *view.start).count();
    const double bytes = static_cast<double>(view.bytesAtEnd - view.bytesAtStart);
    measured += seconds;
    wire += bytes;
    baseline += bytes * 10.0 / 19200.0;
    state.SetIterationTime(seconds);
    state.counters["status_calls"] = static_cast<double>(view.statusCalls);
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && measured > 0) {
    state.counters["wire_bytes"] = wire / n;
    state.counters["baseline_s"] = baseline / n;  // the line-rate limit
    state.counters["measured_s"] = measured / n;
    state.counters["line_fraction"] = baseline / measured;
  }
  link.Close();
}

BENCHMARK(BM_PacedUpdateThroughTheProcedure)
    ->Arg(1 << 10)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
