/*
 * Turns one line of text into a call on the simulated device and prints the outcome. Commands with
 * their own argument form are handled first; the rest are looked up in a table of events that take
 * an extension. Only "quit" and "exit" return false, while mistakes are reported and leave the
 * console running. Extensions are 1 to 4 in the text but 0 to 3 towards the device, and the status
 * report is read from the device afresh each time.
 */
#include "sim/sim_console.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "resources/string_table.h"

namespace lumo::sim {

namespace {

// The text of each phase, in the order of CallModel::Phase.
constexpr StringId kPhaseTexts[] = {
    StringId::kSimPhaseIdle,
    StringId::kSimPhaseOffHook,
    StringId::kSimPhaseDialling,
    StringId::kSimPhaseRinging,
    StringId::kSimPhaseTalkingIncoming,
    StringId::kSimPhaseTalkingAnswered,
    StringId::kSimPhaseUnplugged,
};

// The text of each kind of exchange diversion (0..2).
constexpr StringId kDiversionKindTexts[] = {
    StringId::kSimDiversionUnconditional,
    StringId::kSimDiversionOnBusy,
    StringId::kSimDiversionOnNoReply,
};

// The CLIP/CLIR arrays as the device keeps them: the first three inverted.
constexpr const char* kClipClirNames[] = {"CLIP", "CLIR", "COLP", "COLR"};

// Takes the decoded state: for a table kept inverted the caller must turn the byte round first.
std::string OnOff(bool on) {
  return LoadString(on ? StringId::kSimOn : StringId::kSimOff);
}

std::string Shown(const std::string& number) {
  return number.empty() ? "-" : number;
}

// Splits at runs of white space, so a blank line gives no words and an argument can't contain a
// space.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The whole text must be a number: "12x" is refused because parsing stops before the end, although
// *value is already 12 by then. Callers must therefore not use the value after a failure. A minus
// sign is accepted, so ranges are theirs to check.
bool ParseInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// EXT on the command line is the extension number 1..4.
bool ParseExtension(const std::string& text, int* index) {
  // Parsed into a local so that *index stays unchanged when the text is refused.
  int number = 0;
  if (!ParseInt(text, &number) || number < 1 || number > 4) return false;
  *index = number - 1;
  return true;
}

// A word can't be empty, so "-" stands for a call without a number.
std::string Caller(const std::string& text) {
  return text == "-" ? std::string() : text;
}

StringId PhaseText(CallModel::Phase phase) {
  // The phase is the index, without a range check: a new phase needs its text at the same position
  // in the table.
  return kPhaseTexts[static_cast<std::size_t>(phase)];
}

}  // namespace

bool SimConsole::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return true;
  const std::string& command = words[0];
  auto bad = [&] { out_ << LoadString(StringId::kSimBadArguments) << ' ' << line << '\n'; };
  // For commands that were understood: false from the device is shown as "not now", distinct from
  // bad arguments.
  auto result = [&](bool done) {
    out_ << LoadString(done ? StringId::kSimDone : StringId::kSimNotNow) << '\n';
  };

  if (command == "quit" || command == "exit") return false;
  if (command == "help") {
    out_ << LoadString(StringId::kSimCommands) << '\n';
    return true;
  }
  if (command == "status") {
    PrintStatus();
    return true;
  }
  if (command == "silent") {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
      bad();
      return true;
    }
    // Only "on" and "off" get this far, so anything but "on" means off.
    const bool on = words[1] == "on";
    device_.SetFailure(-1, on ? SimFailure::kSilent : SimFailure::kNone);
    out_ << LoadString(StringId::kSimSilence) << ' '
         << LoadString(on ? StringId::kSimOn : StringId::kSimOff) << '\n';
    return true;
  }

  // Commands with an extension: name, word count, event.
  using Event = std::function<bool(int ext)>;
  int ext = 0;
  // A failure is only remembered here, so that an unknown command is reported as such and not as
  // bad arguments.
  const bool haveExt = words.size() >= 2 && ParseExtension(words[1], &ext);
  // The word count includes the command itself. The handlers refer to this call's words and read
  // words[2] without a check, so the count must be compared before one is run.
  std::map<std::string, std::pair<std::size_t, Event>> events = {
      {"ring", {3, [&](int e) { return device_.RingExtension(e, Caller(words[2])); }}},
      {"answer", {2, [&](int e) { return device_.Answer(e); }}},
      {"hangup", {2, [&](int e) { return device_.HangUp(e); }}},
      {"waiting", {3, [&](int e) { return device_.CallWaiting(e, Caller(words[2])); }}},
      {"endwaiting", {2, [&](int e) { return device_.EndCallWaiting(e); }}},
      {"unplug", {2, [&](int e) { return device_.SetPresent(e, false); }}},
      {"plug", {2, [&](int e) { return device_.SetPresent(e, true); }}},
  };
  if (command == "endcall") {
    int units = 0;
    int seconds = 0;
    // The word count is tested first because the later conditions index into words. As an example,
    // "endcall 2 15 90 -" passes extension index 1, 15 units, 90 seconds and an empty caller.
    if (words.size() != 5 || !haveExt || !ParseInt(words[2], &units) ||
        !ParseInt(words[3], &seconds) || units < 0 || seconds < 0) {
      bad();
      return true;
    }
    result(device_.EndCall(ext, units, seconds, Caller(words[4])));
    return true;
  }
  auto it = events.find(command);
  if (it == events.end()) {
    out_ << LoadString(StringId::kSimUnknownCommand) << ' ' << command << '\n';
    return true;
  }
  // The count must match exactly: "answer 2 5" is refused, not shortened.
  if (words.size() != it->second.first || !haveExt) {
    bad();
    return true;
  }
  result(it->second.second(ext));
  return true;
}

void SimConsole::PrintStatus() {
  for (int e = 0; e < 4; ++e) {
    const ExtensionStatus status = device_.Extension(e);
    out_ << LoadString(StringId::kSimExtension) << ' ' << e + 1 << ": "
         << LoadString(PhaseText(device_.ExtensionPhase(e))) << " (" << int(status.status1) << ','
         << int(status.status2) << ',' << int(status.status3) << ')';
    if (!status.name.empty()) out_ << ' ' << status.name;
    if (device_.CallWaitingActive(e)) out_ << ", " << LoadString(StringId::kSimCallWaiting);
    out_ << '\n';
  }
  int requests = 0;
  int acks = 0;
  for (int code = 0; code < 256; ++code) {
    // Bit 0x40 separates the two sums: 0x0B and 0x8B count as requests, 0x4B and 0xCB as
    // acknowledgements.
    if (code & 0x40) {
      acks += device_.AcksReceived(code);
    } else {
      requests += device_.SendsReceived(code);
    }
  }
  PrintConfiguration();
  out_ << LoadString(StringId::kSimRequests) << ' ' << requests << "  "
       << LoadString(StringId::kSimAcks) << ' ' << acks << "  "
       << LoadString(StringId::kSimBadFrames) << ' ' << device_.BadFramesReceived() << '\n';
}

void SimConsole::PrintConfiguration() {
  // One copy serves the whole printout, so the comparison with the permanent configuration at the
  // end judges the same values that were printed.
  const SimConfig config = device_.Config();
  for (int e = 0; e < 4; ++e) {
    out_ << LoadString(StringId::kSimConfiguration) << ' ' << e + 1 << ": "
         << LoadString(StringId::kSimMsns);
    for (int slot = 0; slot < 3; ++slot) out_ << ' ' << Shown(config.Msn(e, slot));
    out_ << "; " << LoadString(StringId::kSimExternalLine) << ' '
         << OnOff(config.externalLines[e] != 0) << "; "
         << LoadString(StringId::kSimCallWaitingSuppressed) << ' '
         << OnOff(config.callWaitingSuppression[e] != 0) << "; "
         << LoadString(StringId::kSimGroupCall) << ' ' << OnOff(config.groupCall[e] != 0);
    for (int array = 0; array < 4; ++array) {
      // The table is ordered by array, then extension: COLP of extension index 1 is byte 4 * 2 + 1
      // = 9. There a 0 prints as on, whereas in the fourth array a 0 prints as off.
      const std::uint8_t byte = config.clipClir[4 * array + e];
      out_ << "; " << kClipClirNames[array] << ' ' << OnOff(array < 3 ? byte == 0 : byte != 0);
    }
    out_ << "; " << LoadString(StringId::kSimSecondBChannelDiversion) << ' '
         << int(config.DiversionMode(e)) << ' ' << Shown(config.DiversionNumber(e)) << '\n';
  }
  out_ << LoadString(StringId::kSimExchangeDiversions);
  const std::vector<ExchangeDiversions::Entry> diversions = device_.ExchangeDiversionEntries();
  if (diversions.empty()) out_ << ' ' << LoadString(StringId::kSimNone);
  for (std::size_t i = 0; i < diversions.size(); ++i) {
    const ExchangeDiversions::Entry& entry = diversions[i];
    // An entry without an MSN applies to all of them. The kind indexes its text table unchecked
    // and must be 0 to 2.
    out_ << (i ? "; " : " ") << (entry.msn.empty() ? LoadString(StringId::kSimAllMsns) : entry.msn)
         << ' ' << LoadString(kDiversionKindTexts[entry.kind]) << ' ' << entry.destination;
  }
  out_ << '\n'
       << LoadString(device_.PermanentConfig() == config ? StringId::kSimStored
                                                         : StringId::kSimNotStored)
       << '\n';
}

}  // namespace lumo::sim
