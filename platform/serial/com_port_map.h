#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo {

// Maps the program's COM port numbers 1..9 to Linux device paths.
//
// First come the explicit entries: a folder of links "com1".."com9", each a
// symbolic link to a device (a plain entry that is not a link stands for itself).
// An explicit entry keeps its number even when its target is missing, so that
// opening it reports the missing device instead of silently opening another.
// Then the detected devices ttyS0.., ttyUSB0.., ttyACM0.. (each family counted
// up from 0 until a name is missing) take the lowest free numbers, skipping
// devices an explicit entry already names. A ttyS entry counts only when it is
// a real port: the kernel creates placeholders ttyS0..ttyS31 whatever hardware
// is present.
class ComPortMap {
 public:
  static constexpr unsigned kFirstCom = 1;
  static constexpr unsigned kLastCom = 9;

  // Decides whether a ttyS device node is a real port.
  using PortCheck = std::function<bool(const std::string& devicePath)>;

  // linksDir: folder of com1..com9 links (may be missing); devDir: where the
  // detected devices are looked for ("/dev" normally). Without a check,
  // IsRealSerialPort decides.
  ComPortMap(std::string linksDir, std::string devDir, PortCheck isRealPort = {});

  // Links folder from LUMO_COM_DIR, else $XDG_CONFIG_HOME/lumo-config/com-ports,
  // else ~/.config/lumo-config/com-ports; devices from LUMO_DEV_DIR, else /dev.
  static ComPortMap FromEnvironment();
  static std::string DefaultLinksDir();

  const std::string& LinksDir() const { return linksDir_; }

  // The device path COM number com maps to; nullopt when it is not assigned.
  std::optional<std::string> DevicePath(unsigned com) const;
  // Every assigned number with its device path, in ascending order.
  std::vector<std::pair<unsigned, std::string>> Entries() const;

  // Makes dir/com<com> a symbolic link to target (replacing an existing entry,
  // creating dir when needed). False when com is out of range or it failed.
  static bool Link(const std::string& dir, unsigned com, const std::string& target);

  // Default real-port check: the serial core's port type in sysfs
  // (/sys/dev/char/MAJOR:MINOR/type, 0 = unknown) for a character device; where
  // sysfs has no answer, an open with TIOCGSERIAL. A node we may not open
  // counts as real (opening it later names the permission problem); a plain
  // file counts as real (test folders).
  static bool IsRealSerialPort(const std::string& devicePath);

 private:
  // Explicit entries, index com - 1.
  std::vector<std::optional<std::string>> ExplicitEntries() const;

  std::string linksDir_;
  std::string devDir_;
  PortCheck isRealPort_;
};

}  // namespace lumo
