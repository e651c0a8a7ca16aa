/*
 * Makes a pseudo-terminal reachable under a COM number by linking the number to its slave path in
 * a temporary folder; the constructor throws when that link fails.
 */
#include "tests/support/pty_link.h"

#include <filesystem>
#include <stdexcept>

#include "platform/serial/com_port_map.h"

namespace lumo::test {

PtyLink::PtyLink(unsigned com) : com_(com), linksDir_(root_ / "com-ports"), devDir_(root_ / "dev") {
  std::filesystem::create_directories(devDir_);
  if (!ComPortMap::Link(linksDir_, com_, pty_.SlavePath())) {
    throw std::runtime_error("cannot link COM" + std::to_string(com_));
  }
}

bool PtyLink::LinkAlso(unsigned com, const std::string& target) {
  return ComPortMap::Link(linksDir_, com, target);
}

}  // namespace lumo::test
