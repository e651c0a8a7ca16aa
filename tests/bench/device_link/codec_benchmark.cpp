// Frame codec throughput beside a bare table-driven CRC loop over the same bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "device_link/frame_codec.h"

namespace {

// Measures encoding and decoding of one frame, and a plain CRC loop as the yardstick. All three
// take their payload from here, and the fixed seed makes it the same bytes for a given size in
// every run. Payloads, the table and the encoded frame are prepared before the timed loops. Rates
// count payload bytes, not the longer or shorter frame, so the three compare directly.
std::vector<std::uint8_t> Payload(std::size_t size) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::array<std::uint16_t, 256> CrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    // Works from the lowest bit up: i = 128 shifts down to 1 in seven steps, and the eighth makes
    // the entry 0x8408.
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
    table[i] = static_cast<std::uint16_t>(v);
  }
  return table;
}

void BM_BareCrc(benchmark::State& state) {
  auto payload = Payload(static_cast<std::size_t>(state.range(0)));
  auto table = CrcTable();
  for (auto _ : state) {
    std::uint16_t reg = 0xFFFF;
    // The low byte of the register, mixed with the data byte, picks the entry; the high byte moves
    // down.
    for (std::uint8_t b : payload) reg = table[(reg ^ b) & 0xFF] ^ (reg >> 8);
    benchmark::DoNotOptimize(reg);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Encode(benchmark::State& state) {
  auto payload = Payload(static_cast<std::size_t>(state.range(0)));
  lumo::FrameCodec codec;
  for (auto _ : state) {
    const std::uint8_t* frame = nullptr;
    benchmark::DoNotOptimize(codec.Encode(0, payload.data(), payload.size(), &frame));
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Decode(benchmark::State& state) {
  auto payload = Payload(static_cast<std::size_t>(state.range(0)));
  lumo::FrameCodec encoder;
  const std::uint8_t* frame = nullptr;
  std::size_t length = encoder.Encode(0, payload.data(), payload.size(), &frame);
  // A copy of its own, so the input does not hang on the encoder's memory.
  std::vector<std::uint8_t> wire(frame, frame + length);
  lumo::FrameCodec decoder;
  for (auto _ : state) {
    const std::uint8_t* out = nullptr;
    std::size_t outLength = 0;
    int completed = 0;
    for (std::uint8_t b : wire) {
      // Each comparison adds 0 or 1, so the sum counts finished frames; anything but exactly one
      // marks the run as failed.
      completed += decoder.Decode(0, b, &out, &outLength) == lumo::FrameCodec::kFrameComplete;
    }
    if (completed != 1) state.SkipWithError("frame did not decode");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_BareCrc)->Arg(24)->Arg(1024);
BENCHMARK(BM_Encode)->Arg(24)->Arg(1024);
BENCHMARK(BM_Decode)->Arg(24)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
