// Request round trips over a pseudo-terminal against the simulated telephone
// system: Identify beside a raw echo of the same bytes over a pseudo-terminal
// pair, and a stream of update blocks at the paced 19200 baud line rate.
// Real time throughout (the program clock is the system clock here).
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
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"

namespace {

using Micros = std::chrono::duration<double, std::micro>;

// Sorts the caller's vector in place, so the order in which the samples were taken is lost.
// Without samples no counters are set, which also keeps the indexing below within the vector.
void ReportPercentiles(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  // With an even count this is the upper of the two middle samples: 2000 samples give index 1000,
  // and no average is taken.
  state.counters["median_us"] = samples[samples.size() / 2];
  // The index is rounded down: 2000 samples give 1980, which leaves 19 slower ones above it, and a
  // single sample gives 0.
  state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

std::vector<std::uint8_t> Frame(std::uint8_t code, const std::vector<std::uint8_t>& data) {
  lumo::FrameCodec codec;
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  // BuildFrame hands back a pointer and a length; the bytes are copied into the returned vector
  // while the codec still exists.
  codec.BuildFrame(0xFF, code, data.data(), data.size(), &frame, &length);
  return {frame, frame + length};
}

void BM_IdentifyRoundTrip(benchmark::State& state) {
  lumo::test::PtyLink links(9);
  lumo::sim::SimDevice device;
  lumo::sim::PtySimulator simulator(device);
  // Ties port number 3, which the DeviceLink below is given, to the simulator's slave side, so it
  // has to come before Open.
  links.LinkAlso(3, simulator.SlavePath());
  lumo::DeviceLink link(3, 19200, 1, lumo::UiServices{});
  link.Serial().Open();
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = link.Identify();
    samples.push_back(Micros(std::chrono::steady_clock::now() - start).count());
    if (!ok) state.SkipWithError("no identification");
  }
  ReportPercentiles(state, samples);
  link.Serial().Close();
}

// The same bytes as one Identify exchange, echoed by a thread on the master
// of a pseudo-terminal pair without any protocol work.
void BM_RawEchoRoundTrip(benchmark::State& state) {
  lumo::sim::SimDevice device;
  const std::vector<std::uint8_t> request = Frame(0x09, {});
  // The reply data is a zero byte, the identification text and a closing zero, so the echoed reply
  // grows with the simulated device's text.
  std::vector<std::uint8_t> replyData{0};
  std::string text = device.IdentificationText();
  replyData.insert(replyData.end(), text.begin(), text.end());
  replyData.push_back(0);
  const std::vector<std::uint8_t> reply = Frame(0x49, replyData);

  lumo::PseudoTerminal pty;
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    std::vector<std::uint8_t> buffer(4096);
    // Only bytes are counted, not looked at, and the rest carries over between reads. If a request
    // had 8 bytes, reads of 5 and 11 would give no reply and then two.
    std::size_t pending = 0;
    while (!stop) {
      pollfd fd{pty.MasterFd(), POLLIN, 0};
      // The 50 ms timeout brings the loop back to the stop flag when nothing arrives, so the join
      // below can finish.
      if (poll(&fd, 1, 50) <= 0) continue;
      ssize_t n = read(pty.MasterFd(), buffer.data(), buffer.size());
      if (n <= 0) continue;
      pending += static_cast<std::size_t>(n);
      while (pending >= request.size()) {
        pending -= request.size();
        pty.WriteMaster(reply);
      }
    }
  });
  std::vector<std::uint8_t> in(4096);
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (write(pty.SlaveFd(), request.data(), request.size()) !=
        static_cast<ssize_t>(request.size())) {
      state.SkipWithError("write failed");
      // SkipWithError does not end a range-based loop by itself, so the break is needed.
      break;
    }
    std::size_t got = 0;
    // The reply may arrive in several pieces, so reads are added up until its full length is in. A
    // second without data ends the wait.
    while (got < reply.size()) {
      pollfd fd{pty.SlaveFd(), POLLIN, 0};
      if (poll(&fd, 1, 1000) <= 0) break;
      ssize_t n = read(pty.SlaveFd(), in.data(), in.size());
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    samples.push_back(Micros(std::chrono::steady_clock::now() - start).count());
  }
  // The thread uses pty, request, reply and stop by reference, so it must be stopped and joined
  // before they go out of scope.
  stop = true;
  echo.join();
  ReportPercentiles(state, samples);
}

// 1000 update blocks of 24 bytes with the line paced at 19200 baud (10 bits a
// byte): achieved fraction of what the line allows for the bytes on the wire.
void BM_PacedUpdateStream(benchmark::State& state) {
  lumo::test::PtyLink links(9);
  lumo::sim::SimDevice device;
  lumo::sim::PtySimulator simulator(device, /*paceAtLineRate=*/true);
  links.LinkAlso(3, simulator.SlavePath());
  lumo::DeviceLink link(3, 19200, 1, lumo::UiServices{});
  link.Serial().Open();
  std::vector<std::uint8_t> block(24);
  // The product wraps at 256, so index 7 gives 259 - 256 = 3; the 24 bytes all differ.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 37);
  const double bytesPerSecond = 19200.0 / 10.0;
  for (auto _ : state) {
    // Differences of the simulator's running totals leave out whatever crossed the line before the
    // stream began.
    std::uint64_t inBefore = simulator.BytesReceived();
    std::uint64_t outBefore = simulator.BytesSent();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
      if (!link.SendUpdateBlock(block.data(), block.size())) {
        state.SkipWithError("update block failed");
        break;
      }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double wireBytes = static_cast<double>(simulator.BytesReceived() - inBefore +
                                           simulator.BytesSent() - outBefore);
    state.counters["wire_bytes"] = wireBytes;
    state.counters["seconds"] = seconds;
    // The time the line needs for the bytes of both directions together, divided by the time
    // taken: 48000 bytes need 25 s at 1920 bytes a second, so a run of 30 s gives 0.83.
    state.counters["line_fraction"] = wireBytes / bytesPerSecond / seconds;
  }
  link.Serial().Close();
}

BENCHMARK(BM_IdentifyRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEchoRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);
// One iteration is enough: the 24000 payload bytes alone take 12.5 s at the line rate.
BENCHMARK(BM_PacedUpdateStream)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
