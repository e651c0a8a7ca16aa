// Round trip of a short frame through a pseudo-terminal whose master echoes
// it: once with plain descriptor I/O, once through SerialPort (write, reader
// thread, OnByte, reply slot). The difference is what the transport adds.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "device_link/serial_port.h"
#include "tests/support/pty_link.h"

namespace lumo {
namespace {

constexpr std::size_t kFrameSize = 8;
constexpr std::uint8_t kEnd = 0x7e;

// Echoes everything from the master back until stopped.
class EchoPeer {
 public:
  explicit EchoPeer(int masterFd) : fd_(masterFd), thread_([this] { Run(); }) {}
  ~EchoPeer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::uint8_t buffer[256];
    while (!stop_) {
      pollfd in{fd_, POLLIN, 0};
      if (::poll(&in, 1, 20) <= 0) continue;
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0 && ::write(fd_, buffer, n) != n) continue;  // the next frame tells
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<std::uint8_t> Frame() {
  std::vector<std::uint8_t> frame(kFrameSize, 0x41);
  frame.back() = kEnd;
  return frame;
}

void BM_RawPtyEcho(benchmark::State& state) {
  test::PtyLink link(3);
  EchoPeer peer(link.MasterFd());
  int fd = link.Pty().SlaveFd();
  std::vector<std::uint8_t> frame = Frame();
  std::uint8_t buffer[64];
  for (auto _ : state) {
    [[maybe_unused]] ssize_t w = ::write(fd, frame.data(), frame.size());
    std::size_t got = 0;
    while (got < frame.size()) {
      pollfd in{fd, POLLIN, 0};
      ::poll(&in, 1, 1000);
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  }
}
BENCHMARK(BM_RawPtyEcho)->UseRealTime();

// Answers the end byte of each echoed frame as a reply.
class ReplyOnEnd : public TransportClient {
 public:
  int OnByte(std::uint8_t byte, std::uint8_t* code, std::vector<std::uint8_t>*) override {
    if (byte != kEnd) return -1;
    *code = byte;
    return 0;
  }
};

void BM_SerialPortRoundTrip(benchmark::State& state) {
  test::PtyLink link(3);
  EchoPeer peer(link.MasterFd());
  ReplyOnEnd client;
  SerialPort port(&client, 3, 19200, 0);
  port.Open();
  std::vector<std::uint8_t> frame = Frame();
  for (auto _ : state) {
    port.ReplyEvent().Reset();
    port.Write(frame.data(), frame.size());
    port.ReplyEvent().Wait();
    benchmark::DoNotOptimize(port.TakeReply());
  }
  port.Close();
}
BENCHMARK(BM_SerialPortRoundTrip)->UseRealTime();

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
