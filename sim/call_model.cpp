/*
 * Simulates what four extensions do when they dial, ring, talk or are unplugged. An operation
 * checks the line's phase, changes one or more lines and then puts the resulting messages into the
 * Effects it was given, where delayed steps are scheduled too. A delayed step remembers the line's
 * generation and does nothing once that number has moved on. Internal calls link two lines,
 * through caller while ringing and through peer while talking, so ending one line can change
 * others. The charge hook runs after the state messages.
 */
#include "sim/call_model.h"

#include <algorithm>

#include "sim/status_texts.h"

namespace lumo::sim {

namespace {
constexpr std::uint8_t kTaken = 0;
constexpr std::uint8_t kNoConnection = 1;
constexpr std::uint8_t kBusy = 3;
}  // namespace

// Keeps references to options and config, not copies: both must outlive the model, and a changed
// group-call membership counts from the next lookup of targets.
CallModel::CallModel(const SimOptions& options, const SimConfig& config, ChargeHook onCharge)
    : options_(options), config_(config), onCharge_(std::move(onCharge)) {}

std::string CallModel::GroupCallDigits() const {
  return options_.type == "PTT_NL" ? "6" : "9";
}

bool CallModel::Busy(int extension) const {
  return lines_[extension].phase != Phase::kIdle;
}

// Indexes start at 0 and digits at 1, so "3" marks targets[2]. An external number marks none, and
// neither does an extension dialling its own digit.
std::array<bool, 4> CallModel::CallTargets(int extension, const std::string& number) const {
  std::array<bool, 4> targets{};
  if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
    targets[number[0] - '1'] = true;
  } else if (number == GroupCallDigits()) {
    for (int e = 0; e < 4; ++e) targets[e] = config_.groupCall[e] != 0;
  }
  targets[extension] = false;
  return targets;
}

std::uint8_t CallModel::Dial(int extension, const std::string& number, Effects& fx) {
  if (!Valid(extension) || lines_[extension].phase == Phase::kAbsent || number.empty()) {
    return kNoConnection;
  }
  if (Busy(extension)) return kBusy;
  Line& line = lines_[extension];
  // "5" is not an internal number, so it goes out as an external call and skips the check for
  // reachable targets.
  const bool internal = number.size() == 1 && number[0] >= '1' && number[0] <= '4';
  const bool group = number == GroupCallDigits();
  if (internal || group) {
    std::array<bool, 4> targets = CallTargets(extension, number);
    bool anyPresent = false;
    bool anyFree = false;
    // Unplugged targets do not count. With none plugged in there is no connection; with none of
    // the plugged ones idle the caller gets busy.
    for (int e = 0; e < 4; ++e) {
      if (!targets[e] || lines_[e].phase == Phase::kAbsent) continue;
      anyPresent = true;
      anyFree = anyFree || lines_[e].phase == Phase::kIdle;
    }
    if (!anyPresent) return kNoConnection;
    if (!anyFree) return kBusy;
  }
  line.phase = Phase::kLiftHandset;
  line.name = number;
  line.internal = internal || group;
  line.group = group;
  // The step below carries this number. Hanging up or restarting in the meantime raises the line's
  // generation, and the step then leaves the line alone.
  const unsigned generation = ++line.generation;
  // The PC writes its own line for the request to lift the handset.
  Report(fx, TextIds{});
  fx.After(options_.liftDelay, [this, extension, generation](Effects& later) {
    if (lines_[extension].generation == generation &&
        lines_[extension].phase == Phase::kLiftHandset) {
      Lifted(extension, later);
    }
  });
  return kTaken;
}

// Runs from the step scheduled in Dial, or earlier from Answer. Phase and generation change here,
// so in the second case the scheduled step finds nothing left to do.
void CallModel::Lifted(int extension, Effects& fx) {
  Line& line = lines_[extension];
  line.phase = Phase::kDialling;
  const unsigned generation = ++line.generation;
  TextIds ids{};
  ids[extension] = StatusTextCode(StringId::kDeviceStatusDialling);
  if (line.internal) {
    // Looks the targets up again, since lines may have become busy or unplugged during the lift
    // delay; those not idle now do not ring.
    std::array<bool, 4> targets = CallTargets(extension, line.name);
    for (int e = 0; e < 4; ++e) {
      if (!targets[e] || lines_[e].phase != Phase::kIdle) continue;
      Line& target = lines_[e];
      target.phase = Phase::kRinging;
      target.name = InternalName(extension);
      target.caller = extension;
      ++target.generation;
      ids[e] = line.group ? StatusTextCode(StringId::kDeviceStatusIncomingGroupCall)
                          : StatusTextCode(StringId::kDeviceStatusIncomingInternalCall);
    }
  } else if (options_.answerDelay >= Clock::Duration::zero()) {
    // A negative answerDelay schedules nothing: the external call then stays dialling until
    // another operation changes it.
    fx.After(options_.answerDelay, [this, extension, generation](Effects& later) {
      if (lines_[extension].generation != generation ||
          lines_[extension].phase != Phase::kDialling) {
        return;
      }
      TextIds connected{};
      Connect(extension, connected);
      Report(later, connected);
    });
  }
  Report(fx, ids);
}

// Makes the calling side talk, for external calls and for the caller of an internal one. HangUp
// measures the charged time from the moment stored here.
void CallModel::Connect(int extension, TextIds& ids) {
  Line& line = lines_[extension];
  line.phase = Phase::kTalkingOut;
  line.connectedAt = GetClock().Now();
  ++line.generation;
  ids[extension] = StatusTextCode(StringId::kDeviceStatusConnected);
}

// Needs a ringing target whose caller is a valid index, as Answer checks. The caller's name
// changes from the dialled number to the extension that answered: after a group call answered by
// the second extension it is "#2".
void CallModel::AnswerInternal(int target, TextIds& ids) {
  const int caller = lines_[target].caller;
  Line& called = lines_[target];
  called.phase = Phase::kTalkingIn;
  called.peer = caller;
  called.caller = -1;
  ids[target] = StatusTextCode(StringId::kDeviceStatusConnected);
  // The other extensions of a group call stop ringing.
  for (int e = 0; e < 4; ++e) {
    if (e != target && lines_[e].phase == Phase::kRinging && lines_[e].caller == caller) {
      SetIdle(e);
    }
  }
  Line& calling = lines_[caller];
  calling.name = InternalName(target);
  calling.peer = target;
  Connect(caller, ids);
}

bool CallModel::Answer(int extension, Effects& fx) {
  if (!Valid(extension)) return false;
  Line& line = lines_[extension];
  TextIds ids{};
  switch (line.phase) {
    case Phase::kRinging:
      if (line.caller >= 0) {
        AnswerInternal(extension, ids);
      } else {
        line.phase = Phase::kTalkingIn;
        ++line.generation;
        ids[extension] = StatusTextCode(StringId::kDeviceStatusConnected);
      }
      break;
    case Phase::kLiftHandset:
      // Lifted sends its own report, so this case does not go on to the one below.
      Lifted(extension, fx);
      return true;
    case Phase::kDialling:
      if (line.internal) return false;  // the called extension answers for itself
      Connect(extension, ids);
      break;
    default:
      return false;
  }
  Report(fx, ids);
  return true;
}

// Resets the line but keeps two things. The generation goes on counting, because starting again at
// 0 could let an old pending step match a later state. The call waiting indication stays, since it
// is separate from the call; callers that end it clear it themselves.
void CallModel::SetIdle(int extension) {
  Line& line = lines_[extension];
  const unsigned generation = line.generation + 1;
  const bool waiting = line.waiting;
  const std::string waitingName = line.waitingName;
  line = Line{};
  line.generation = generation;
  line.waiting = waiting;
  line.waitingName = waitingName;
}

// Fills ids but sends nothing, so that the caller decides the order of the messages. A talking
// partner goes idle too, and lines that this extension is ringing stop. A called extension that
// hangs up while ringing leaves its caller dialling.
bool CallModel::EndLine(int extension, TextIds& ids) {
  Line& line = lines_[extension];
  if (line.peer >= 0 && lines_[line.peer].peer == extension) {
    ids[line.peer] = StatusTextCode(StringId::kDeviceStatusCallEnded);
    SetIdle(line.peer);
  }
  if (line.internal) {
    for (int e = 0; e < 4; ++e) {
      if (lines_[e].phase == Phase::kRinging && lines_[e].caller == extension) {
        ids[e] = StatusTextCode(StringId::kDeviceStatusCallEnded);
        SetIdle(e);
      }
    }
  }
  ids[extension] = StatusTextCode(StringId::kDeviceStatusCallEnded);
  const bool hadWaiting = line.waiting;
  SetIdle(extension);
  // SetIdle kept the indication; it ends here for this extension, while a partner's own indication
  // stays.
  lines_[extension].waiting = false;
  lines_[extension].waitingName.clear();
  return hadWaiting;
}

bool CallModel::HangUp(int extension, Effects& fx) {
  if (!Valid(extension)) return false;
  Line& line = lines_[extension];
  if (line.phase == Phase::kIdle || line.phase == Phase::kAbsent) return false;
  // Read before EndLine resets the line. Incoming and internal calls cost nothing.
  const bool charged = line.phase == Phase::kTalkingOut && !line.internal;
  const std::string number = line.name;
  std::uint32_t seconds = 0;
  if (charged) {
    auto talked =
        std::chrono::duration_cast<std::chrono::seconds>(GetClock().Now() - line.connectedAt);
    // A clock set back during the call would give a negative time; it counts as 0.
    seconds = static_cast<std::uint32_t>(std::max<long long>(0, talked.count()));
  }
  TextIds ids{};
  const bool clearedWaiting = EndLine(extension, ids);
  if (clearedWaiting) ReportCallWaiting(fx);  // before the free line, see EndCall
  Report(fx, ids);
  if (charged && onCharge_) {
    // Rounds up to started minutes: 60 s gives 1 unit, 61 s gives 2, and 0 s still costs 1.
    std::uint32_t units = std::max<std::uint32_t>(1, (seconds + 59) / 60);
    onCharge_(extension, number, units, seconds, fx);
  }
  return true;
}

bool CallModel::Ring(int extension, const std::string& caller, Effects& fx) {
  if (!Valid(extension) || lines_[extension].phase != Phase::kIdle) return false;
  Line& line = lines_[extension];
  line.phase = Phase::kRinging;
  line.name = caller;
  // -1 marks a caller outside this model, even with a "#" name, so that Answer does not look for a
  // line to connect.
  line.caller = -1;
  ++line.generation;
  TextIds ids{};
  ids[extension] = (!caller.empty() && caller[0] == '#')
                       ? StatusTextCode(StringId::kDeviceStatusIncomingInternalCall)
                       : StatusTextCode(StringId::kDeviceStatusIncomingExternalCall);
  Report(fx, ids);
  return true;
}

bool CallModel::CallWaiting(int extension, const std::string& caller, Effects& fx) {
  if (!Valid(extension) || lines_[extension].phase == Phase::kAbsent) return false;
  lines_[extension].waiting = true;
  lines_[extension].waitingName = caller;
  ReportCallWaiting(fx);
  TextIds ids{};
  ids[extension] = StatusTextCode(StringId::kDeviceStatusCallWaiting);
  fx.Send(kStatusTextMessage, StatusTextData(ids));
  return true;
}

bool CallModel::EndCallWaiting(int extension, Effects& fx) {
  if (!Valid(extension) || !lines_[extension].waiting) return false;
  lines_[extension].waiting = false;
  lines_[extension].waitingName.clear();
  ReportCallWaiting(fx);
  return true;
}

bool CallModel::EndCall(int extension, std::uint32_t units, std::uint32_t seconds,
                        const std::string& number, Effects& fx) {
  if (!Valid(extension)) return false;
  const Phase phase = lines_[extension].phase;
  const std::string partner = lines_[extension].name;
  if (phase != Phase::kIdle && phase != Phase::kAbsent) {
    TextIds ids{};
    const bool clearedWaiting = EndLine(extension, ids);
    // The withdrawn call waiting goes first: reported after the free line it
    // would leave the extension's lamp on "busy".
    if (clearedWaiting) ReportCallWaiting(fx);
    Report(fx, ids);
  }
  // Runs for an idle extension as well. An empty number falls back to the partner's name, copied
  // above because EndLine clears it.
  if (onCharge_) onCharge_(extension, number.empty() ? partner : number, units, seconds, fx);
  return true;
}

bool CallModel::SetPresent(int extension, bool present, Effects& fx) {
  if (!Valid(extension)) return false;
  const bool absent = lines_[extension].phase == Phase::kAbsent;
  if (present != absent) return false;
  TextIds ids{};
  bool clearedWaiting = false;
  if (present) {
    SetIdle(extension);
    ids[extension] = StatusTextCode(StringId::kDeviceStatusExtensionPlugged);
  } else {
    if (lines_[extension].phase != Phase::kIdle) clearedWaiting = EndLine(extension, ids);
    clearedWaiting = clearedWaiting || lines_[extension].waiting;
    SetIdle(extension);
    lines_[extension].waiting = false;
    lines_[extension].waitingName.clear();
    lines_[extension].phase = Phase::kAbsent;
    // Replaces the "call ended" text that EndLine may have set for this extension; a partner keeps
    // its own.
    ids[extension] = StatusTextCode(StringId::kDeviceStatusExtensionUnplugged);
  }
  if (clearedWaiting) ReportCallWaiting(fx);  // before the state, as above
  Report(fx, ids);
  return true;
}

void CallModel::Restart() {
  for (int e = 0; e < 4; ++e) {
    // SetIdle would make an unplugged extension idle, so its absence is remembered and put back.
    const bool absent = lines_[e].phase == Phase::kAbsent;
    SetIdle(e);
    lines_[e].waiting = false;
    lines_[e].waitingName.clear();
    if (absent) lines_[e].phase = Phase::kAbsent;
  }
}

bool CallModel::AnyCall() const {
  return std::any_of(lines_.begin(), lines_.end(), [](const Line& line) {
    return line.phase != Phase::kIdle && line.phase != Phase::kAbsent;
  });
}

bool CallModel::AnyCallWaiting() const {
  return std::any_of(lines_.begin(), lines_.end(), [](const Line& line) { return line.waiting; });
}

void CallModel::ReportAfterRestart(Effects& fx, bool states, bool callWaiting) const {
  if (states) Report(fx, TextIds{});
  if (callWaiting) ReportCallWaiting(fx);
}

CallModel::Phase CallModel::PhaseOf(int extension) const {
  return Valid(extension) ? lines_[extension].phase : Phase::kAbsent;
}

ExtensionStatus CallModel::Status(int extension) const {
  if (!Valid(extension)) return {};
  const Line& line = lines_[extension];
  // Dialling and talking on an incoming call give the same three bytes, so the phase cannot be
  // read back from them.
  switch (line.phase) {
    case Phase::kIdle:
      return {0, 0, 0, {}};
    case Phase::kLiftHandset:
      return {1, 0, 0, line.name};
    case Phase::kDialling:
      return {0, 1, 0, line.name};
    case Phase::kRinging:
      return {0, 0, 1, line.name};
    case Phase::kTalkingIn:
      return {0, 1, 0, line.name};
    case Phase::kTalkingOut:
      return {0, 1, 1, line.name};
    case Phase::kAbsent:
      return {2, 0, 0, {}};
  }
  return {};
}

std::array<ExtensionStatus, 4> CallModel::Statuses() const {
  std::array<ExtensionStatus, 4> statuses;
  for (int e = 0; e < 4; ++e) statuses[e] = Status(e);
  return statuses;
}

bool CallModel::IsWaiting(int extension) const {
  return Valid(extension) && lines_[extension].waiting;
}

// Id 0 stands for "no text": with four zeros the text message is left out, as after Dial.
void CallModel::Report(Effects& fx, const TextIds& ids) const {
  fx.Send(kExtensionStateMessage, ExtensionStateData(Statuses(), options_.longNames));
  if (std::any_of(ids.begin(), ids.end(), [](std::uint16_t id) { return id != 0; })) {
    fx.Send(kStatusTextMessage, StatusTextData(ids));
  }
}

// The message carries the four extensions together, so ending one indication is reported by
// sending the current flags and names again.
void CallModel::ReportCallWaiting(Effects& fx) const {
  std::array<std::uint8_t, 4> waiting{};
  std::array<std::string, 4> names;
  for (int e = 0; e < 4; ++e) {
    waiting[e] = lines_[e].waiting ? 1 : 0;
    names[e] = lines_[e].waitingName;
  }
  fx.Send(kCallWaitingMessage, CallWaitingData(waiting, names, options_.longNames));
}

}  // namespace lumo::sim
