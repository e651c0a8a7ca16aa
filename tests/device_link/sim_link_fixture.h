#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device_link/device_link.h"
#include "device_link/serial_port.h"
#include "platform/clock.h"
#include "sim/in_process_port.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/recording_ui.h"
#include "tests/support/wait_until.h"

namespace lumo::test {

// The device link against the simulated telephone system as COM3, under a
// program clock 20 times faster than real time (a 2000 ms time-out lasts
// 100 ms, generous for a loaded machine). The device is reached in-process
// (sim::InProcessPort), or over a pseudo-terminal for what is about the COM
// ports themselves.
class SimLinkFixture : public ::testing::Test {
 protected:
  static constexpr unsigned kDeviceCom = 3;
  static constexpr Clock::Duration kGenerous{20000};

  enum class Line { kInProcess, kPseudoTerminal };

  struct Frame {
    bool fromPc;
    std::uint8_t code;
    std::vector<std::uint8_t> data;
    Clock::TimePoint at;
  };

  explicit SimLinkFixture(sim::SimOptions options = {}, unsigned configuredCom = kDeviceCom,
                          Line line = Line::kInProcess)
      : device_(std::move(options)),
        link_(configuredCom, 19200, 1, ui_.Services(), LinePort(line)) {
    if (line == Line::kPseudoTerminal) {
      simulator_ = std::make_unique<sim::PtySimulator>(device_);
      pty_.LinkAlso(kDeviceCom, simulator_->SlavePath());
    }
    device_.SetFrameObserver(
        [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          std::lock_guard lock(framesMutex_);
          frames_.push_back({fromPc, code, data, GetClock().Now()});
        });
  }

  ~SimLinkFixture() override {
    link_.Close();
    device_.SetFrameObserver(nullptr);
  }

  void OpenLink() { ASSERT_NO_THROW(link_.Open(false)); }

  DeviceLink::LinePortFactory LinePort(Line line) {
    if (line == Line::kPseudoTerminal) return nullptr;  // the link's own SerialPort
    return [this](TransportClient* client, unsigned com, unsigned baud, unsigned handshake) {
      return std::make_unique<sim::InProcessPort>(client, device_, kDeviceCom, com, baud,
                                                  handshake);
    };
  }

  // Polls until pred holds or the logical time-out passed. What the reader
  // acknowledged may still be on its way to the indication thread, so
  // conditions are awaited instead of being checked once.
  bool WaitUntil(const std::function<bool()>& pred, Clock::Duration timeout = kGenerous) {
    return test::WaitUntil(pred, timeout);
  }

  // Frames the PC sent with this code, in order.
  std::vector<Frame> FramesFromPc(std::uint8_t code) {
    std::lock_guard lock(framesMutex_);
    std::vector<Frame> matching;
    for (const Frame& frame : frames_) {
      if (frame.fromPc && frame.code == code) matching.push_back(frame);
    }
    return matching;
  }
  void ClearFrames() {
    std::lock_guard lock(framesMutex_);
    frames_.clear();
  }

  ScaledClock clock_{20};
  ScopedClock scoped_{clock_};
  RecordingUi ui_;
  // An unanswering COM9; on the pseudo-terminal line the links folder holds COM3
  // as well. It also keeps the machine's own serial ports out of the link's reach.
  PtyLink pty_{9};
  sim::SimDevice device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  DeviceLink link_;

 private:
  std::mutex framesMutex_;
  std::vector<Frame> frames_;
};

}  // namespace lumo::test
