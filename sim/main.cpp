// lumo-sim: the simulated telephone system on a pseudo-terminal. Prints the
// port's path on the first line, optionally links it as COMn, and takes
// commands on standard input (see SimConsole). Ends on "quit", SIGINT or
// SIGTERM; at the end of standard input it keeps running until a signal.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/serial/com_port_map.h"
#include "resources/string_table.h"
#include "sim/pty_simulator.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace {

using lumo::LoadString;
using lumo::StringId;

struct Arguments {
  lumo::sim::SimOptions options;
  unsigned linkCom = 0;
  std::string comDir;
  bool pace = false;
  bool verbose = false;
};

bool ParseUnsigned(const char* text, unsigned* value) {
  std::string_view s(text);
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Returns false (after printing why) when the command line is not usable.
bool ParseArguments(int argc, char** argv, Arguments* args) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    unsigned number = 0;
    if (arg == "--pace") {
      args->pace = true;
    } else if (arg == "-v" || arg == "--verbose") {
      args->verbose = true;
    } else if (arg == "--long-names") {
      args->options.longNames = true;
    } else if (arg == "--link-com" && (v = value()) && ParseUnsigned(v, &number) &&
               number >= lumo::ComPortMap::kFirstCom && number <= lumo::ComPortMap::kLastCom) {
      args->linkCom = number;
    } else if (arg == "--com-dir" && (v = value())) {
      args->comDir = v;
    } else if (arg == "--state" && (v = value())) {
      args->options.storageFile = v;
    } else if (arg == "--type" && (v = value())) {
      args->options.type = v;
    } else if (arg == "--selftest" && (v = value()) && ParseUnsigned(v, &number) && number < 256) {
      args->options.selfTestCode = static_cast<int>(number);
    } else if (arg == "-h" || arg == "--help") {
      std::cout << LoadString(StringId::kSimUsage) << '\n'
                << LoadString(StringId::kSimCommands) << '\n';
      std::exit(0);
    } else {
      std::cerr << LoadString(StringId::kSimUnknownOption) << ' ' << arg << '\n'
                << LoadString(StringId::kSimUsage) << '\n';
      return false;
    }
  }
  return true;
}

std::string Hex(std::uint8_t code, const std::vector<std::uint8_t>& data) {
  constexpr std::size_t kShown = 48;
  std::ostringstream out;
  out << std::hex << std::uppercase << std::setfill('0') << std::setw(2) << int(code);
  for (std::size_t i = 0; i < data.size() && i < kShown; ++i) {
    out << ' ' << std::setw(2) << int(data[i]);
  }
  if (data.size() > kShown) out << " ... (" << std::dec << data.size() << ")";
  return out.str();
}

// The link comN -> slave, removed again at the end if it still names our port.
class ComLink {
 public:
  ComLink(std::string dir, unsigned com, std::string slave)
      : entry_(std::filesystem::path(dir) / ("com" + std::to_string(com))),
        slave_(std::move(slave)) {
    std::error_code error;
    auto status = std::filesystem::symlink_status(entry_, error);
    // An entry that is not a link belongs to the user: it is never replaced.
    if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status)) return;
    made_ = lumo::ComPortMap::Link(dir, com, slave_);
  }
  ~ComLink() {
    std::error_code error;
    if (made_ && std::filesystem::read_symlink(entry_, error) == slave_) {
      std::filesystem::remove(entry_, error);
    }
  }
  bool Made() const { return made_; }
  std::string Path() const { return entry_.string(); }

 private:
  std::filesystem::path entry_;
  std::string slave_;
  bool made_ = false;
};

int SignalDescriptor() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocked before any thread starts, so every thread inherits the mask.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A closed standard output ends the program through its console, not by
  // SIGPIPE, so that the COM link is still removed.
  signal(SIGPIPE, SIG_IGN);
  const int fd = signalfd(-1, &signals, SFD_CLOEXEC);
  // Without the descriptor the signals must still end the program.
  if (fd < 0) pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  return fd;
}

// Reads commands until "quit" or a signal.
void RunConsole(lumo::sim::SimConsole& console, int signals) {
  bool stdinOpen = true;
  std::string pending;
  while (true) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents == 0) continue;
    char buffer[512];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      stdinOpen = false;
      continue;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!console.Execute(line)) return;
      std::cout.flush();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) return 2;
  const int signals = SignalDescriptor();

  lumo::sim::SimDevice device(args.options);
  if (!args.options.storageFile.empty()) {
    auto status = device.StorageStatus();
    if (status == lumo::sim::StateFile::Status::kCorrupt ||
        status == lumo::sim::StateFile::Status::kUnreadable) {
      std::cerr << LoadString(StringId::kSimBadStateFile) << ' ' << args.options.storageFile
                << '\n';
    }
  }
  if (args.verbose) {
    device.SetFrameObserver(
        [](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
          std::cout << (fromPc ? "<< " : ">> ") << Hex(code, data) << std::endl;
        });
  }

  std::unique_ptr<lumo::sim::PtySimulator> pty;
  try {
    pty = std::make_unique<lumo::sim::PtySimulator>(device, args.pace);
  } catch (const std::exception& e) {
    std::cerr << LoadString(StringId::kSimCannotCreate) << ' ' << e.what() << '\n';
    return 1;
  }
  std::cout << pty->SlavePath() << std::endl;

  std::unique_ptr<ComLink> link;
  if (args.linkCom != 0) {
    std::string dir = args.comDir.empty() ? lumo::ComPortMap::DefaultLinksDir() : args.comDir;
    link = std::make_unique<ComLink>(dir, args.linkCom, pty->SlavePath());
    if (!link->Made()) {
      std::cerr << LoadString(StringId::kSimCannotLink) << " COM" << args.linkCom << ": "
                << link->Path() << '\n';
      return 1;
    }
    std::cout << LoadString(StringId::kSimLinked) << " COM" << args.linkCom << ": " << link->Path()
              << std::endl;
  }

  lumo::sim::SimConsole console(device, std::cout);
  RunConsole(console, signals);
  device.SetFrameObserver(nullptr);
  return 0;
}
