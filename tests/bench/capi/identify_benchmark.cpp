// Identify round trip through the simulated ISDN controller beside the same
// request over a pseudo-terminal (the simulator unpaced), in real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "capi/capi_transparent_link.h"
#include "device_link/device_link.h"
#include "device_link/serial_port.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/sim_controller_library.h"

namespace lumo {
namespace {

// Times the same identify request over two kinds of link, each held in a setup that opens the link
// when made and closes it when destroyed. A benchmark makes its setup on first use and keeps it,
// so opening is never timed. Both then run one shared loop, and main drops the setups after the
// last run.
struct CapiSetup {
  test::SimControllerLibrary sim{nullptr};
  DeviceLink link{3, 19200, 1, UiServices{}};
  CapiTransparentLink channel{link};
  CapiSetup() {
    // Set before Open; the check below then makes sure that no other link mode is timed under this
    // name.
    link.SetTransparentChannel(&channel);
    link.Open(false);
    if (link.LinkMode() != LinkMode::kTransparentOpen)
      throw std::runtime_error("transparent mode did not open");
  }
  // Runs before the members are destroyed, so the channel and the simulated controller still exist
  // while the link closes.
  ~CapiSetup() { link.Close(); }
};

struct PtySetup {
  test::PtyLink links{9};
  sim::SimDevice device;
  sim::PtySimulator simulator{device};
  std::unique_ptr<DeviceLink> link;
  PtySetup() {
    // Port 3 must lead to the simulator before the link opens it.
    links.LinkAlso(3, simulator.SlavePath());
    link = std::make_unique<DeviceLink>(3, 19200, 1, UiServices{});
    link->Open(false);
    if (!link->Serial().IsOpen()) throw std::runtime_error("serial port did not open");
  }
  ~PtySetup() { link->Close(); }
};

std::unique_ptr<CapiSetup> g_capi;
std::unique_ptr<PtySetup> g_pty;

void IdentifyLoop(benchmark::State& state, DeviceLink& link) {
  IdentificationInfo info;
  for (auto _ : state) {
    if (!link.Identify(&info)) {
      state.SkipWithError("identify failed");
      break;
    }
  }
}

void BM_IdentifyThroughCapi(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; later
  // calls reuse the open link.
  if (!g_capi) g_capi = std::make_unique<CapiSetup>();
  IdentifyLoop(state, g_capi->link);
}

void BM_IdentifyOverPty(benchmark::State& state) {
  if (!g_pty) g_pty = std::make_unique<PtySetup>();
  IdentifyLoop(state, *g_pty->link);
}

BENCHMARK(BM_IdentifyThroughCapi)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IdentifyOverPty)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace lumo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Closed here, inside main, rather than during the destruction of globals.
  lumo::g_capi.reset();
  lumo::g_pty.reset();
  return 0;
}
