/*
 * Builds the table of COM numbers in two passes over nine slots: the links folder fills its fixed
 * slots first, then devices found by name fill the gaps from the lowest up. The second pass
 * compares devices by canonical path, so a device that a link already names gets no second number.
 * Nothing is cached: each lookup reads the folders again, so a detected device's number can change
 * when hardware comes or goes. Link writes the entries that the first pass reads.
 */
#include "platform/serial/com_port_map.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The order sets priority: real ttyS ports get free numbers before ttyUSB and ttyACM devices do.
constexpr std::array<const char*, 3> kDetectedFamilies = {"ttyS", "ttyUSB", "ttyACM"};
// The kernel never creates more than a few hundred of one family; the bound only
// protects against a strange device folder.
constexpr unsigned kMaxPerFamily = 256;

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string EntryName(unsigned com) {
  return "com" + std::to_string(com);
}

std::string CanonicalOrSelf(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  return error ? path : canonical.string();
}

// The serial core's port type of a character device: nullopt when sysfs does
// not say.
std::optional<int> SysfsPortType(const struct stat& node) {
  std::string path = "/sys/dev/char/" + std::to_string(major(node.st_rdev)) + ":" +
                     std::to_string(minor(node.st_rdev)) + "/type";
  std::ifstream in(path);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  int type = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), type);
  // The whole word must be a number: "4" gives 4, while "4x" counts as no answer and leaves the
  // decision to the ioctl.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return type;
}

bool ProbeWithIoctl(const std::string& devicePath) {
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM || errno == EBUSY;
  serial_struct info{};
  int result = ::ioctl(fd, TIOCGSERIAL, &info);
  // Saved at once, since close may overwrite errno.
  int error = errno;
  ::close(fd);
  if (result == 0) return info.type != PORT_UNKNOWN;
  return error == ENOTTY || error == EINVAL;  // a terminal without serial core data
}

}  // namespace

// An empty check is replaced here, so Entries can call isRealPort_ without testing it; calling an
// empty std::function would throw.
ComPortMap::ComPortMap(std::string linksDir, std::string devDir, PortCheck isRealPort)
    : linksDir_(std::move(linksDir)),
      devDir_(std::move(devDir)),
      isRealPort_(isRealPort ? std::move(isRealPort) : PortCheck(&ComPortMap::IsRealSerialPort)) {}

std::string ComPortMap::DefaultLinksDir() {
  std::string dir = EnvOrEmpty("LUMO_COM_DIR");
  if (!dir.empty()) return dir;
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = EnvOrEmpty("HOME");
    config = (home.empty() ? std::string(".") : home) + "/.config";
  }
  return config + "/lumo-config/com-ports";
}

ComPortMap ComPortMap::FromEnvironment() {
  std::string devDir = EnvOrEmpty("LUMO_DEV_DIR");
  return ComPortMap(DefaultLinksDir(), devDir.empty() ? std::string("/dev") : devDir);
}

std::vector<std::optional<std::string>> ComPortMap::ExplicitEntries() const {
  std::vector<std::optional<std::string>> entries(kLastCom);
  for (unsigned com = kFirstCom; com <= kLastCom; ++com) {
    fs::path entry = fs::path(linksDir_) / EntryName(com);
    std::error_code error;
    // Looks at the link itself, so a link whose target is missing still holds its number.
    fs::file_status status = fs::symlink_status(entry, error);
    if (error || !fs::exists(status)) continue;
    if (!fs::is_symlink(status)) {
      entries[com - 1] = entry.string();
      continue;
    }
    fs::path target = fs::read_symlink(entry, error);
    if (error) continue;
    // A relative target counts from the links folder, not the working directory: ../ttyS1 in
    // /a/ports becomes /a/ttyS1.
    if (target.is_relative()) target = fs::path(linksDir_) / target;
    entries[com - 1] = target.lexically_normal().string();
  }
  return entries;
}

std::vector<std::pair<unsigned, std::string>> ComPortMap::Entries() const {
  std::vector<std::optional<std::string>> slots = ExplicitEntries();
  std::vector<std::string> taken;
  for (const auto& slot : slots) {
    if (slot) taken.push_back(CanonicalOrSelf(*slot));
  }
  auto isTaken = [&taken](const std::string& path) {
    std::string canonical = CanonicalOrSelf(path);
    for (const std::string& t : taken) {
      if (t == canonical) return true;
    }
    return false;
  };

  unsigned nextFree = kFirstCom;
  // The bound is tested before the index: with all nine slots filled, nextFree stops at 10,
  // slots[9] is not read and the scan below ends.
  auto advance = [&]() {
    while (nextFree <= kLastCom && slots[nextFree - 1]) ++nextFree;
  };
  advance();
  for (const char* family : kDetectedFamilies) {
    for (unsigned index = 0; index < kMaxPerFamily && nextFree <= kLastCom; ++index) {
      std::string path = devDir_ + "/" + family + std::to_string(index);
      struct stat node {};
      if (::stat(path.c_str(), &node) != 0) break;  // the family ends at the first gap
      // Skips just this index, as a real port may follow a placeholder: with com1 linked to
      // ttyUSB0 and ttyS0 a placeholder, a real ttyS1 becomes com2, ttyUSB0 is passed over and
      // ttyUSB1 becomes com3.
      if (std::string_view(family) == "ttyS" && !isRealPort_(path)) continue;
      if (isTaken(path)) continue;
      slots[nextFree - 1] = path;
      advance();
    }
  }

  std::vector<std::pair<unsigned, std::string>> result;
  for (unsigned com = kFirstCom; com <= kLastCom; ++com) {
    if (slots[com - 1]) result.emplace_back(com, *slots[com - 1]);
  }
  return result;
}

std::optional<std::string> ComPortMap::DevicePath(unsigned com) const {
  if (com < kFirstCom || com > kLastCom) return std::nullopt;
  for (auto& [number, path] : Entries()) {
    if (number == com) return path;
  }
  return std::nullopt;
}

bool ComPortMap::Link(const std::string& dir, unsigned com, const std::string& target) {
  if (com < kFirstCom || com > kLastCom || target.empty()) return false;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return false;
  // Made under a temporary name and renamed over the entry, so a reader never
  // sees the number unassigned.
  fs::path entry = fs::path(dir) / EntryName(com);
  // Kept in the same folder because rename cannot cross file systems. A name such as .com3.new4242
  // matches no entry name, so ExplicitEntries does not see it.
  fs::path temporary = fs::path(dir) / ("." + EntryName(com) + ".new" + std::to_string(::getpid()));
  // A leftover of an earlier process with the same pid would make symlink fail with EEXIST.
  fs::remove(temporary, error);
  if (::symlink(target.c_str(), temporary.c_str()) != 0) return false;
  if (::rename(temporary.c_str(), entry.c_str()) != 0) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

bool ComPortMap::IsRealSerialPort(const std::string& devicePath) {
  struct stat node {};
  if (::stat(devicePath.c_str(), &node) != 0) return false;
  if (!S_ISCHR(node.st_mode)) return true;
  if (std::optional<int> type = SysfsPortType(node)) return *type != PORT_UNKNOWN;
  return ProbeWithIoctl(devicePath);
}

}  // namespace lumo
