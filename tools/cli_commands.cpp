/*
 * Carries out one command of the command line tool and returns its exit code. Run picks the
 * command by name and either calls a function that needs no device or hands a lambda to WithLink.
 * WithLink builds the link, with a CAPI channel if asked for, opens it, runs the lambda and closes
 * it; the lambda's bool becomes kOk or kFailed, and a link that cannot be opened gives kNoDevice.
 * Backup, restore and update check their arguments before that point, so a wrong call leaves the
 * telephone system alone. Monitor shares g_stopPipe with the signal handler.
 */
#include "tools/cli_commands.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capi/capi_library.h"
#include "capi/capi_transparent_link.h"
#include "device_link/self_test_message.h"
#include "platform/registry/registry_file.h"
#include "platform/serial/com_port_map.h"
#include "resources/string_table.h"
#include "settings/config_backup.h"
#include "settings/settings.h"
#include "settings/snapshot_store.h"
#include "tools/address_book_commands.h"
#include "tools/charges_command.h"
#include "tools/confirmed_messages.h"
#include "tools/console_update_view.h"
#include "tools/device_message_formatter.h"
#include "update/capi_driver_service.h"
#include "update/update_log.h"
#include "update/update_procedure.h"

namespace lumo {

namespace {

constexpr unsigned kBaudRate = 19200;
constexpr unsigned kHandshake = 1;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Values(const ExtensionValues& values) {
  std::string text;
  for (std::size_t e = 0; e < values.size(); ++e)
    text += (e ? " " : "") + std::to_string(values[e]);
  return text;
}

// The end test refuses trailing text such as "5s"; a leading minus is accepted, so the callers
// check the range themselves.
bool ParseNumber(const std::string& text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The groups a snapshot holds, for the tool's summary lines.
std::string GroupsText(const ConfigSnapshot& snapshot) {
  std::string text;
  auto add = [&](const std::string& group) { text += (text.empty() ? "" : ", ") + group; };
  if (snapshot.hasExtensions) add("extension configuration");
  if (snapshot.hasSecondBChannel) add("second-B-channel diversions");
  if (snapshot.hasExchange) add(std::to_string(snapshot.exchangeEntries) + " exchange diversions");
  return text.empty() ? "nothing" : text;
}

// Ends `monitor` on SIGINT or SIGTERM.
int g_stopPipe[2] = {-1, -1};

// write may be called in a signal handler, unlike the printing functions. The byte makes the pipe
// readable, which ends the poll loop in Monitor; the descriptors are global because a handler gets
// no context of its own.
void OnStopSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(g_stopPipe[1], &byte, 1);
}

}  // namespace

// Argument mistakes found here return kUsage before WithLink is called, so they open no port.
// Commands without parameters, such as identify, ignore extra words.
int CliCommands::Run() {
  const std::string& command = options_.command;
  const auto& args = options_.arguments;
  if (command == "help") {
    ui_.PrintLine(CliOptions::Usage());
    return kOk;
  }
  if (command == "ports") return Ports();
  if (command == "charges") return ChargesCommand(ui_).Run(args);
  if (command == "identify") return WithLink([this](DeviceLink& l) { return Identify(l); });
  if (command == "selftest") return WithLink([this](DeviceLink& l) { return SelfTest(l); });
  if (command == "read-config") return WithLink([this](DeviceLink& l) { return ReadConfig(l); });
  if (command == "speed-dials") return WithLink([this](DeviceLink& l) { return SpeedDials(l); });
  if (command == "counters") return WithLink([this](DeviceLink& l) { return Counters(l); });
  if (command == "dial") {
    int extension = 0;
    // The count is tested first because ExtensionArgument indexes the arguments unchecked.
    if (args.size() != 2 || !ExtensionArgument(0, extension)) {
      ui_.PrintError("usage: lumo-cli dial EXT NUMBER (EXT 1..4)");
      return kUsage;
    }
    return WithLink([&](DeviceLink& l) { return Dial(l, extension, args[1]); });
  }
  if (command == "hangup") {
    int extension = 0;
    if (args.size() != 1 || !ExtensionArgument(0, extension)) {
      ui_.PrintError("usage: lumo-cli hangup EXT (EXT 1..4)");
      return kUsage;
    }
    return WithLink([&](DeviceLink& l) { return HangUp(l, extension); });
  }
  if (command == "backup" || command == "restore") return BackupOrRestore(command == "restore");
  if (command == "update") return Update();
  if (command == "monitor") {
    int seconds = 0;
    // seconds stays 0 without an argument, and 0 means no time limit, so "monitor 0" runs like
    // "monitor".
    if (args.size() > 1 || (args.size() == 1 && (!ParseNumber(args[0], seconds) || seconds < 0))) {
      ui_.PrintError("usage: lumo-cli monitor [SECONDS]");
      return kUsage;
    }
    return WithLink([&](DeviceLink& l) { return Monitor(l, seconds); }, true);
  }
  if (command == "export-addresses" || command == "import-addresses") {
    if (args.size() != 1) {
      ui_.PrintError("usage: lumo-cli " + command + " FILE (FILE.vcf or FILE.csv)");
      return kUsage;
    }
    AddressBookCommands addresses(ui_);
    return command == "export-addresses" ? addresses.Export(args[0]) : addresses.Import(args[0]);
  }
  ui_.PrintError("unknown command: " + command);
  ui_.PrintError(CliOptions::Usage());
  return kUsage;
}

// The argument at index must exist. On failure nothing is printed and extension stays as it was;
// the caller prints its own usage line.
bool CliCommands::ExtensionArgument(std::size_t index, int& extension) {
  int number = 0;
  if (!ParseNumber(options_.arguments[index], number) || number < 1 || number > kExtensionCount) {
    return false;
  }
  // Typed numbers start at 1, the link's at 0: "3" becomes 2.
  extension = number - 1;
  return true;
}

int CliCommands::WithLink(const LinkCommand& command, bool monitor) {
  // Declared before capi, so that the CAPI object, which is built on the link, is destroyed first.
  DeviceLink link(options_.port, kBaudRate, kHandshake, ui_.Services());
  std::unique_ptr<CapiTransparentLink> capi;
  if (options_.capi) {
    // The path is static state of CapiLibrary and is set before the CAPI object is built, so it is
    // in place when that object needs the library.
    if (!options_.capiLibrary.empty()) CapiLibrary::SetPath(options_.capiLibrary);
    capi = std::make_unique<CapiTransparentLink>(link);
    link.SetTransparentChannel(capi.get());
  }
  // Installed before Open, so that messages arriving as soon as the link is up are printed too.
  if (monitor) {
    link.SetDeviceMessageObserver(
        [this](std::uint8_t code, const std::uint8_t* data, std::size_t length) {
          ui_.PrintLine(DeviceMessageFormatter::Format(code, data, length));
        });
  }
  try {
    // Only a CPortException is turned into kNoDevice; the link is closed on that way out as well.
    link.Open(options_.verbose);
  } catch (const CPortException& exception) {
    std::string detail = exception.Detail().empty() ? "" : " (" + exception.Detail() + ")";
    ui_.PrintError(LoadString(MessageId::kDeviceNotFound) + ": " +
                   LoadExplanation(MessageId::kDeviceNotFound) + detail);
    link.Close();
    return kNoDevice;
  }
  if (options_.verbose) ui_.PrintError("COM" + std::to_string(link.Port()));
  // Valid just while command runs: Update reads it, and it is cleared before capi is destroyed on
  // return.
  capi_ = capi.get();
  bool succeeded = command(link);
  capi_ = nullptr;
  link.Close();
  return succeeded ? kOk : kFailed;
}

bool CliCommands::Identify(DeviceLink& link) {
  IdentificationInfo info;
  if (!link.Identify(&info)) {
    ui_.PrintError(LoadString(MessageId::kNoReply));
    return false;
  }
  ui_.PrintLine(link.LinkMode() == LinkMode::kTransparentOpen
                    ? std::string("port: CAPI")
                    : "port: COM" + std::to_string(link.Port()));
  ui_.PrintLine("version: " + info.version);
  ui_.PrintLine("date: " + info.dateTime);
  ui_.PrintLine("type: " + info.type);
  ui_.PrintLine("subtype: " + info.subtype);
  ui_.PrintLine("update: " + info.update);
  return true;
}

// Code 0 is a pass. Another code is printed, with an explanation if there is one, and makes the
// command fail, so that a script can go by the exit code.
bool CliCommands::SelfTest(DeviceLink& link) {
  int code = 0;
  if (!link.ReadSelfTest(code)) return false;
  ui_.PrintLine("self-test: " + std::to_string(code));
  if (code == 0) return true;
  if (std::optional<MessageId> message = SelfTestMessage(code)) {
    ui_.PrintError(LoadString(*message));
  }
  return false;
}

bool CliCommands::ReadConfig(DeviceLink& link) {
  MsnTable msns;
  ExtensionValues lines{}, suppression{}, group{};
  ClipClirTable clipClir{};
  DiversionTable diversions;
  bool ok = link.ReadMsns(msns);
  // Each read stands left of "&& ok" for a reason: with ok first, one failed read would skip all
  // later ones. This way all groups are tried, the tables are printed in any case, and a single
  // failure is enough for a false result.
  ok = link.ReadExternalLines(lines) && ok;
  ok = link.ReadCallWaitingSuppression(suppression) && ok;
  ok = link.ReadGroupCall(group) && ok;
  ok = link.ReadClipClir(clipClir) && ok;
  ok = link.ReadDiversions(diversions) && ok;
  for (int e = 0; e < kExtensionCount; ++e) {
    const auto& n = msns.numbers[e];
    ui_.PrintLine("msns " + std::to_string(e + 1) + ": " + Quoted(n[0]) + " " + Quoted(n[1]) + " " +
                  Quoted(n[2]));
  }
  ui_.PrintLine("external-lines: " + Values(lines));
  ui_.PrintLine("call-waiting-suppression: " + Values(suppression));
  ui_.PrintLine("group-call: " + Values(group));
  for (std::size_t row = 0; row < clipClir.size(); ++row) {
    ui_.PrintLine("clip-clir " + std::to_string(row + 1) + ": " + Values(clipClir[row]));
  }
  for (int e = 0; e < kExtensionCount; ++e) {
    ui_.PrintLine("diversion " + std::to_string(e + 1) + ": mode " +
                  std::to_string(diversions.modes[e]) + " " + Quoted(diversions.numbers[e]));
  }
  return ok;
}

bool CliCommands::SpeedDials(DeviceLink& link) {
  SpeedDialList speedDials;
  if (!link.ReadSpeedDials(speedDials)) return false;
  for (std::size_t i = 0; i < SpeedDialList::kEntries; ++i) {
    // Entry 0 is speed dial 50, entry 39 is 89.
    ui_.PrintLine(std::to_string(50 + i) + ": " + speedDials.numbers[i]);
  }
  return true;
}

bool CliCommands::Counters(DeviceLink& link) {
  ChargeCounters counters;
  if (!link.ReadChargeCounters(counters)) return false;
  ui_.PrintLine("month: " + std::to_string(counters.month) + "/" + std::to_string(counters.year));
  ui_.PrintLine("units: " + Values(counters.units));
  // Row 0 of monthly is not a month but the second counters; rows 1 to 12 are the months, hence
  // the loop from 1.
  ui_.PrintLine("second counters: " + Values(counters.monthly[0]));
  for (int month = 1; month <= 12; ++month) {
    ui_.PrintLine("month " + std::to_string(month) + ": " + Values(counters.monthly[month]));
  }
  return true;
}

bool CliCommands::Dial(DeviceLink& link, int extension, const std::string& number) {
  return link.Dial(extension, number);
}

bool CliCommands::HangUp(DeviceLink& link, int extension) {
  return link.HangUp(extension);
}

// The printing is done by the observer that WithLink installed. This function just keeps the link
// open until a signal, the deadline or the end of input, and returns true whichever came first.
bool CliCommands::Monitor(DeviceLink& link, int seconds) {
  if (pipe(g_stopPipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);

  // -1 stands for no limit: the deadline computed below is then unused, and poll waits without a
  // timeout.
  const int timeoutMs =
      seconds > 0 ? static_cast<int>(GetClock().ToReal(Clock::Duration(seconds * 1000)).count())
                  : -1;
  const Clock::TimePoint end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // With a duration the input is not watched, so that a script may run the
  // monitor with its input closed.
  bool inputOpen = seconds == 0;
  for (;;) {
    int wait = -1;
    // The remaining time is worked out anew in each round: if poll is interrupted after 2 of 10
    // seconds, it goes on with 8, not with 10.
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{g_stopPipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int ready = poll(fds, inputOpen ? 2 : 1, wait);
    // A signal can end poll with EINTR; the next round then finds the handler's byte in the pipe
    // and stops.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && fds[0].revents) break;
    if (inputOpen && ready > 0 && fds[1].revents) {
      char buffer[256];
      // Input is read just to be thrown away; left unread, it would make poll return at once in
      // each round.
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;  // end of input
    }
  }
  // Restored before the pipe is closed, so that a late signal does not write to a closed
  // descriptor.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  close(g_stopPipe[0]);
  close(g_stopPipe[1]);
  // Gives the indication thread a limited time to become idle before WithLink closes the link.
  link.IndicationThread().WaitIdle(Clock::Duration(1000));
  return true;
}

int CliCommands::BackupOrRestore(bool restore) {
  const char* usage = restore ? "usage: lumo-cli restore FILE [--yes] [--report-wait MS]"
                              : "usage: lumo-cli backup FILE [--report-wait MS]";
  std::string file;
  bool yes = false;
  ConfigBackup::Timing timing;
  const auto& args = options_.arguments;
  // "backup a.json --report-wait 500" sets the file to a.json and the quiet time to 500; without
  // the option the default of Timing stays. A bad value, a second file, or --yes for a backup
  // matches none of the first three branches and ends in the usage message.
  for (std::size_t i = 0; i < args.size(); ++i) {
    int ms = 0;
    if (restore && args[i] == "--yes") {
      yes = true;
    } else if (args[i] == "--report-wait" && i + 1 < args.size() && ParseNumber(args[i + 1], ms) &&
               ms >= 0) {
      timing.reportQuiet = Clock::Duration(ms);
      ++i;
    } else if (file.empty() && !args[i].starts_with("--")) {
      file = args[i];
    } else {
      ui_.PrintError(usage);
      return kUsage;
    }
  }
  if (file.empty()) {
    ui_.PrintError(usage);
    return kUsage;
  }
  return restore ? Restore(file, yes, timing) : Backup(file, timing);
}

int CliCommands::Backup(const std::string& file, const ConfigBackup::Timing& timing) {
  return WithLink([&](DeviceLink& link) {
    ConfigSnapshot snapshot;
    // A partial read still yields a file as long as one group was read, but complete then makes
    // the exit code kFailed.
    bool complete = ConfigBackup(link, nullptr, timing, ui_.Services()).ReadAll(snapshot);
    if (!snapshot.hasExtensions && !snapshot.hasSecondBChannel && !snapshot.hasExchange) {
      ui_.PrintError("backup: nothing could be read; no file written");
      return false;
    }
    std::string error;
    if (!SnapshotStore::Write(file, snapshot, &error)) {
      ui_.PrintError("backup: " + error);
      return false;
    }
    ui_.PrintLine("backup: " + file + ": " + GroupsText(snapshot));
    if (!complete) ui_.PrintError("backup: incomplete, the groups not read are missing");
    return complete;
  });
}

int CliCommands::Restore(const std::string& file, bool yes, const ConfigBackup::Timing& timing) {
  std::string error;
  // Loading and confirming come before the link is opened, so an unreadable file or a "no" reaches
  // no device.
  std::optional<ConfigSnapshot> snapshot = SnapshotStore::Load(file, &error);
  if (!snapshot) {
    ui_.PrintError("restore: " + error);
    return kFailed;
  }
  SnapshotStore keep(SnapshotStore::DefaultFolder());
  if (!yes) {
    std::string question = "Send the configuration of " + file + " (" + GroupsText(*snapshot) +
                           ", taken " + ConfigSnapshot::LocalTimeText(snapshot->takenAt) +
                           " from " + snapshot->deviceType + " " + snapshot->firmwareVersion +
                           ") to the telephone system?";
    std::string explanation =
        "Its current configuration is kept in " + keep.Folder() + " before it is replaced.";
    if (ui_.ShowMessageText(question, explanation, Tone::kQuestion, ButtonSet::kYesNo) !=
        MessageResult::kYes) {
      ui_.PrintError("restore: not confirmed, nothing sent (--yes restores without asking)");
      return kFailed;
    }
  }
  return WithLink([&](DeviceLink& link) {
    ConfigSnapshot current;
    std::string kept;
    bool done =
        ConfigBackup(link, &keep, timing, ui_.Services()).Restore(*snapshot, &current, &kept);
    // Just a notice after the attempt: a different type does not change the result. A snapshot
    // without a type is not compared.
    if (!snapshot->deviceType.empty() && snapshot->deviceType != current.deviceType) {
      ui_.PrintError("restore: the snapshot comes from a " + snapshot->deviceType +
                     ", the telephone system is a " + current.deviceType);
    }
    if (!kept.empty()) ui_.PrintLine("restore: the configuration replaced is kept in " + kept);
    if (done) {
      ui_.PrintLine("restore: done");
    } else {
      // An empty kept means that no copy of the old configuration was stored, and the new one is
      // sent only after that copy.
      ui_.PrintError(kept.empty() ? "restore: nothing sent, see the messages above"
                                  : "restore: FAILED, see the messages above");
    }
    return done;
  });
}

// The update of the desktop program's update page, without the desktop:
// asks on a terminal before it starts and refuses without one, unless --yes.
int CliCommands::Update() {
  const char* usage = "usage: lumo-cli update FILE [--yes]";
  std::string file;
  bool yes = false;
  for (const std::string& arg : options_.arguments) {
    if (arg == "--yes") {
      yes = true;
    } else if (file.empty() && !arg.starts_with("--")) {
      file = arg;
    } else {
      ui_.PrintError(usage);
      return kUsage;
    }
  }
  if (file.empty()) {
    ui_.PrintError(usage);
    return kUsage;
  }
  // Without a terminal nobody could answer the question, so the command stops here, before the
  // link is opened.
  if (!yes && isatty(STDIN_FILENO) != 1) {
    ui_.PrintError("update: not confirmed, nothing sent (--yes updates without asking)");
    return kFailed;
  }
  RegistryFile registry(RegistryFile::DefaultPath());
  registry.Load();
  return WithLink([&](DeviceLink& link) {
    CSettings device;
    IdentificationInfo info;
    if (!link.Identify(&info)) {
      ui_.PrintError(LoadString(MessageId::kNoReply));
      return false;
    }
    // The update procedure works on these values, which come from the identification just read and
    // not from the settings file.
    device.Version = info.version;
    device.VersionDate = info.dateTime;
    device.Controller = info.type;
    device.UpdateType = info.update;
    ConfirmedMessages confirmed(ui_);
    UiServices services = ui_.Services();
    // services is a local copy, so --yes replaces the message service for this update alone.
    // confirmed is declared outside the if because the pointer to it is used until Transmit
    // returns.
    if (yes) services.messages = &confirmed;
    SnapshotStore snapshots(SnapshotStore::DefaultFolder());
    UpdateProcedure::Options options;
    options.capi = capi_;
    options.serviceUnit = CapiServiceUnit(registry.Store());
    options.snapshots = &snapshots;
    options.logPath = UpdateLog::DefaultPath();
    ConsoleUpdateView view(ui_, std::filesystem::absolute(file).string());
    // Copied before Transmit, because the procedure is given device and the line printed
    // afterwards needs both the old and the new version.
    const std::string before = device.Version;
    const bool done = UpdateProcedure(link, device, view, services, options).Transmit();
    if (done) {
      ui_.PrintLine("update: " + before + " -> " + device.Version);
    } else {
      ui_.PrintError("update: FAILED or not done, see the messages above");
    }
    return done;
  });
}

int CliCommands::Ports() {
  ComPortMap map = ComPortMap::FromEnvironment();
  auto entries = map.Entries();
  // An empty mapping is not an error; the exit code stays kOk.
  if (entries.empty()) ui_.PrintLine("no COM ports");
  for (const auto& [com, path] : entries) ui_.PrintLine("COM" + std::to_string(com) + " " + path);
  return kOk;
}

}  // namespace lumo
