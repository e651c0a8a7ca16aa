#include "tests/support/pty_link.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/serial/com_port_map.h"

namespace lumo::test {

PtyLink::PtyLink(unsigned com) : com_(com) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "lumo-pty-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  rootDir_ = pattern;
  linksDir_ = rootDir_ + "/com-ports";
  devDir_ = rootDir_ + "/dev";
  fs::create_directories(devDir_);
  if (!ComPortMap::Link(linksDir_, com_, pty_.SlavePath())) {
    throw std::runtime_error("cannot link COM" + std::to_string(com_));
  }
  savedComDir_ = Save("LUMO_COM_DIR");
  savedDevDir_ = Save("LUMO_DEV_DIR");
  ::setenv("LUMO_COM_DIR", linksDir_.c_str(), 1);
  ::setenv("LUMO_DEV_DIR", devDir_.c_str(), 1);
}

PtyLink::~PtyLink() {
  Restore(savedComDir_);
  Restore(savedDevDir_);
  std::error_code ignored;
  std::filesystem::remove_all(rootDir_, ignored);
}

bool PtyLink::LinkAlso(unsigned com, const std::string& target) {
  return ComPortMap::Link(linksDir_, com, target);
}

PtyLink::SavedVariable PtyLink::Save(const char* name) {
  const char* value = std::getenv(name);
  return {name, value != nullptr ? std::optional<std::string>(value) : std::nullopt};
}

void PtyLink::Restore(const SavedVariable& saved) {
  if (saved.value) {
    ::setenv(saved.name.c_str(), saved.value->c_str(), 1);
  } else {
    ::unsetenv(saved.name.c_str());
  }
}

}  // namespace lumo::test
