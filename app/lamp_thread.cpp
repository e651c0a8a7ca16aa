/*
 * Runs one thread that polls the lamp states and turns changes into icons and presence messages.
 * Run visits the extensions in turn and hands Visit that extension's memory, which lives on the
 * thread's own stack and so needs no lock. controlMutex_ guards thread_ in Start, Stop and
 * IsRunning; Run never takes it, so Stop can join while holding it.
 */
#include "app/lamp_thread.h"

#include <chrono>

namespace lumo {

namespace {

constexpr std::chrono::milliseconds kStepPerExtension{50};

bool IsBlinking(int state) {
  return state >= 3 && state <= 5;
}

}  // namespace

CLampThread::LampIcons CLampThread::IconsFor(int state) {
  switch (state) {
    case 0:
      return {15, 0};
    case 1:
      return {13, 0};
    case 2:
      return {14, 0};
    case 3:
      return {12, 13};
    case 4:
      return {16, 13};
    case 5:
      return {14, 13};
    default:
      return {0, 0};  // unknown states show nothing new
  }
}

CLampThread::CLampThread(StateSource stateOf, LampDisplay& display, const UiServices& ui)
    : stateOf_(std::move(stateOf)), display_(display), ui_(ui) {}

CLampThread::~CLampThread() {
  Stop();
}

void CLampThread::Start() {
  std::lock_guard lock(controlMutex_);
  if (thread_.joinable()) return;
  // Stop leaves the event set; without the reset a new thread would end at once.
  stopEvent_.Reset();
  thread_ = std::thread([this] { Run(); });
}

void CLampThread::Stop() {
  std::lock_guard lock(controlMutex_);
  stopEvent_.Set();
  if (thread_.joinable()) thread_.join();
}

bool CLampThread::IsRunning() const {
  std::lock_guard lock(controlMutex_);
  return thread_.joinable();
}

void CLampThread::Run() {
  // Each start begins with fresh memory: lastShown 255 makes the first present state count as a
  // change, and present true means that at first only an absent extension is reported.
  std::array<LampMemory, 4> lamps{};
  while (!stopEvent_.IsSet()) {
    for (int extension = 0; extension < 4; ++extension) {
      // The wait doubles as the stop test, so Stop never waits a whole pass.
      if (stopEvent_.WaitFor(kStepPerExtension)) return;
      Visit(extension, lamps[extension]);
    }
  }
}

void CLampThread::Visit(int extension, LampMemory& lamp) {
  int state = stateOf_(extension);
  if (state == kStateAbsent) {
    if (lamp.present) {
      ui_.PostWindowMessage(WindowMessage::kExtensionPresence, extension, std::string("255"));
      lamp.present = false;
    }
    return;  // the last state shown is kept on purpose
  }
  if (!lamp.present) {
    ui_.PostWindowMessage(WindowMessage::kExtensionPresence, extension, std::string("0"));
    lamp.present = true;
  }
  LampIcons icons = IconsFor(state);
  if (state != lamp.lastShown) {
    if (icons.first) display_.ShowLampIcon(extension, icons.first);
    if (IsBlinking(state)) lamp.blinkPhase = true;
    lamp.lastShown = state;
  }
  // A pass takes four 50 ms steps, so every second visit comes after about 400 ms. With state 3
  // from the start, visit 1 shows icon 12, visit 2 shows 13 and visit 4 shows 12 again.
  if (++lamp.blinkCounter == 2) {
    lamp.blinkCounter = 0;
    if (IsBlinking(state)) {
      display_.ShowLampIcon(extension, lamp.blinkPhase ? icons.second : icons.first);
      lamp.blinkPhase = !lamp.blinkPhase;
    }
  }
}

}  // namespace lumo
