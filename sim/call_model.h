#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "sim/device_messages.h"
#include "sim/effects.h"
#include "sim/sim_config.h"
#include "sim/sim_options.h"

namespace lumo::sim {

// The four analogue extensions and their calls. Every change is reported as
// the PC expects it: one extension-state message (0xA0) with all four
// extensions, then one status-text message (0xA1) naming a text for each
// extension the change concerned; call waiting as 0xA2. Status bytes:
//   idle (0,0,0); asked to lift the handset after a dial from the PC (1,0,0);
//   dialling (0,1,0); ringing (0,0,1); talking, incoming call (0,1,0);
//   talking, the called party answered (0,1,1); unplugged (2,0,0).
// Internal numbers: "1".."4" call that extension, the group-call digit ("6"
// for the type "PTT_NL", else "9") rings every other member of the group call;
// internal callers are named "#" and their extension digit.
class CallModel {
 public:
  enum class Phase { kIdle, kLiftHandset, kDialling, kRinging, kTalkingIn, kTalkingOut, kAbsent };

  // Books a finished call's charge (the owner adds it to the counters and
  // sends the charge record).
  using ChargeHook = std::function<void(int extension, const std::string& number,
                                        std::uint32_t units, std::uint32_t seconds, Effects&)>;

  CallModel(const SimOptions& options, const SimConfig& config, ChargeHook onCharge);

  // Request 0x80 from the PC. Status: 0 taken, 1 no connection possible
  // (unplugged, nobody to call), 3 extension busy.
  std::uint8_t Dial(int extension, const std::string& number, Effects& fx);
  // Request 0x80 with the extension only, and the event "hang up".
  // An external call that was answered is charged 1 unit per started minute.
  bool HangUp(int extension, Effects& fx);

  // Injected events. False when the extension's state does not allow them
  // (nothing is sent then).
  bool Ring(int extension, const std::string& caller, Effects& fx);
  bool Answer(int extension, Effects& fx);
  bool CallWaiting(int extension, const std::string& caller, Effects& fx);
  bool EndCallWaiting(int extension, Effects& fx);
  // Ends the extension's call (if any) and reports the charge record given.
  bool EndCall(int extension, std::uint32_t units, std::uint32_t seconds, const std::string& number,
               Effects& fx);
  bool SetPresent(int extension, bool present, Effects& fx);

  // The device restarted: every plugged extension idle, no call waiting, no
  // step pending; nothing is reported.
  void Restart();
  // Whether an extension is in a call (or asked to lift the handset), and
  // whether a call waiting indication is shown: what a restart ends.
  bool AnyCall() const;
  bool AnyCallWaiting() const;
  // After the restart report: the states (0xA0) and the call waiting bytes
  // (0xA2) once more, so that the PC forgets the calls the restart ended.
  void ReportAfterRestart(Effects& fx, bool states, bool callWaiting) const;

  Phase PhaseOf(int extension) const;
  ExtensionStatus Status(int extension) const;
  std::array<ExtensionStatus, 4> Statuses() const;
  bool IsWaiting(int extension) const;
  std::string GroupCallDigits() const;

 private:
  struct Line {
    Phase phase = Phase::kIdle;
    std::string name;       // caller, dialled number or partner
    int peer = -1;          // internal partner while talking
    int caller = -1;        // internal caller while ringing
    bool internal = false;  // a dialled internal or group call
    bool group = false;
    unsigned generation = 0;  // voids pending steps of an earlier state
    Clock::TimePoint connectedAt{};
    bool waiting = false;
    std::string waitingName;
  };
  using TextIds = std::array<std::uint16_t, 4>;

  static bool Valid(int extension) { return extension >= 0 && extension < 4; }
  bool Busy(int extension) const;
  std::array<bool, 4> CallTargets(int extension, const std::string& number) const;

  void Lifted(int extension, Effects& fx);
  void Connect(int extension, TextIds& ids);
  void AnswerInternal(int target, TextIds& ids);
  // Makes the extension idle with everything its call involved; true when a
  // call waiting indication was cleared.
  bool EndLine(int extension, TextIds& ids);
  void SetIdle(int extension);

  void Report(Effects& fx, const TextIds& ids) const;
  void ReportCallWaiting(Effects& fx) const;
  static std::string InternalName(int extension) { return "#" + std::to_string(extension + 1); }

  const SimOptions& options_;
  const SimConfig& config_;
  ChargeHook onCharge_;
  std::array<Line, 4> lines_;
};

}  // namespace lumo::sim
