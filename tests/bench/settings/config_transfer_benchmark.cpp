// A full load of the three configuration groups (the MSN page's five reads,
// the second-B-channel diversions, the exchange interrogation: seven
// requests) from the simulated telephone system over a pseudo-terminal,
// beside its baselines measured in the same run: seven Identify round trips
// through the same link, and seven raw round trips of the bytes of one
// Identify exchange echoed over a pseudo-terminal pair without any protocol
// work. Real time (the program clock is the system clock).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "device_link/device_link.h"
#include "device_link/frame_codec.h"
#include "device_link/serial_port.h"
#include "platform/serial/pseudo_terminal.h"
#include "settings/config_transfer.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"

namespace {

using Micros = std::chrono::duration<double, std::micro>;
constexpr int kRequestsOfAFullLoad = 7;
constexpr int kBaselineSamples = 300;

class Pages final : public lumo::ConfigurationView, public lumo::ExchangeDiversionView {
 public:
  void ShowConfiguration(const lumo::CSettings&) override {}
  void WriteConfiguration(lumo::CSettings&) override {}
  int WriteEntries(lumo::CSettings&) override { return 0; }
  void ClearRows() override {}
  void PostDiversionReport(const lumo::ExchangeDiversionEntry&) override {}
};

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

std::vector<std::uint8_t> Frame(std::uint8_t code, const std::vector<std::uint8_t>& data) {
  lumo::FrameCodec codec;
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  codec.BuildFrame(0xFF, code, data.data(), data.size(), &frame, &length);
  return {frame, frame + length};
}

// The request and reply frames of one Identify, echoed by a thread on the
// master of a pseudo-terminal pair; the median round trip in microseconds.
double RawIdentifyRoundTrip(const lumo::sim::SimDevice& device) {
  const std::vector<std::uint8_t> request = Frame(0x09, {});
  std::vector<std::uint8_t> replyData{0};
  const std::string text = device.IdentificationText();
  replyData.insert(replyData.end(), text.begin(), text.end());
  replyData.push_back(0);
  const std::vector<std::uint8_t> reply = Frame(0x49, replyData);
  lumo::PseudoTerminal pty;
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    std::vector<std::uint8_t> buffer(4096);
    std::size_t pending = 0;
    while (!stop) {
      pollfd fd{pty.MasterFd(), POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      ssize_t n = read(pty.MasterFd(), buffer.data(), buffer.size());
      if (n <= 0) continue;
      for (pending += static_cast<std::size_t>(n); pending >= request.size();) {
        pending -= request.size();
        pty.WriteMaster(reply);
      }
    }
  });
  std::vector<std::uint8_t> in(4096);
  std::vector<double> samples;
  for (int i = 0; i < kBaselineSamples; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (write(pty.SlaveFd(), request.data(), request.size()) !=
        static_cast<ssize_t>(request.size())) {
      break;
    }
    for (std::size_t got = 0; got < reply.size();) {
      pollfd fd{pty.SlaveFd(), POLLIN, 0};
      if (poll(&fd, 1, 1000) <= 0) break;
      ssize_t n = read(pty.SlaveFd(), in.data(), in.size());
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    samples.push_back(Micros(std::chrono::steady_clock::now() - start).count());
  }
  stop = true;
  echo.join();
  return samples.empty() ? 0 : Median(samples);
}

void BM_FullLoadOfTheThreeGroups(benchmark::State& state) {
  lumo::test::PtyLink links(9);
  lumo::sim::SimDevice device;
  lumo::sim::SimConfig config = device.Config();
  config.SetMsn(0, 0, "0301234");
  config.SetMsn(3, 2, "0305678");
  device.SetConfig(config);
  lumo::sim::PtySimulator simulator(device);
  links.LinkAlso(3, simulator.SlavePath());
  lumo::DeviceLink link(3, 19200, 1, lumo::UiServices{});
  link.Serial().Open();

  std::vector<double> identify;
  for (int i = 0; i < kBaselineSamples; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!link.Identify()) state.SkipWithError("no identification");
    identify.push_back(Micros(std::chrono::steady_clock::now() - start).count());
  }

  Pages pages;  // outlives the transfer, which stops the reports when it goes
  lumo::KnownConfiguration known;
  lumo::ConfigTransfer transfer(link, known, {}, lumo::UiServices{});
  std::vector<double> loads;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = transfer.LoadExtensions(pages);
    ok = transfer.LoadDiversions(pages) && ok;
    ok = transfer.LoadExchangeDiversions(pages) && ok;
    loads.push_back(Micros(std::chrono::steady_clock::now() - start).count());
    if (!ok) state.SkipWithError("a load failed");
  }
  link.Serial().Close();
  const double load = Median(loads);
  const double linkRoundTrips = kRequestsOfAFullLoad * Median(identify);
  const double rawRoundTrips = kRequestsOfAFullLoad * RawIdentifyRoundTrip(device);
  state.counters["full_load_us"] = load;
  state.counters["link_round_trips_us"] = linkRoundTrips;
  state.counters["raw_round_trips_us"] = rawRoundTrips;
  state.counters["ratio_to_link"] = load / linkRoundTrips;
  state.counters["ratio_to_raw"] = rawRoundTrips > 0 ? load / rawRoundTrips : 0;
}
BENCHMARK(BM_FullLoadOfTheThreeGroups)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
