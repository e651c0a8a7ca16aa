#include "app/demo_environment.h"

#include <cstdlib>
#include <filesystem>

#include "platform/registry/user_folders.h"
#include "platform/serial/com_port_map.h"
#include "platform/trace.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"

namespace lumo {

namespace {

bool MakeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

}  // namespace

DemoEnvironment::DemoEnvironment(std::string root) : root_(std::move(root)) {
  if (root_.empty()) root_ = UserFolders::DataHome() + "/lumo-config/demo";
  const std::string drive = root_ + "/c";
  const std::string links = root_ + "/com-ports";
  const std::string devices = root_ + "/dev";  // empty: no real port takes a COM number
  if (!MakeFolder(drive) || !MakeFolder(links) || !MakeFolder(devices)) {
    Trace("Demo folder %s cannot be made\n", root_.c_str());
    return;
  }
  setenv("LUMO_REGISTRY", RegistryPath().c_str(), 1);
  setenv("LUMO_DRIVE_C", drive.c_str(), 1);
  setenv("LUMO_COM_DIR", links.c_str(), 1);
  setenv("LUMO_DEV_DIR", devices.c_str(), 1);
  // Snapshots of the simulated telephone system's configuration stay in the
  // demo folder too (the folder is made when the first one is kept).
  setenv("LUMO_SNAPSHOT_DIR", (root_ + "/snapshots").c_str(), 1);
  // So do the firmware updates of the simulated telephone system.
  setenv("LUMO_UPDATE_LOG", (root_ + "/update.log").c_str(), 1);

  sim::SimOptions options;
  options.storageFile = root_ + "/device-memory.dat";
  device_ = std::make_unique<sim::SimDevice>(options);
  simulator_ = std::make_unique<sim::PtySimulator>(*device_);
  ready_ = ComPortMap::Link(links, kDemoPort, simulator_->SlavePath());
}

DemoEnvironment::~DemoEnvironment() {
  simulator_.reset();  // before the device it runs
  device_.reset();
}

}  // namespace lumo
