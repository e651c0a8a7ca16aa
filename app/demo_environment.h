#pragma once

#include <memory>
#include <string>

namespace lumo {

namespace sim {
class SimDevice;
class PtySimulator;
}  // namespace sim

// The demo: a simulated telephone system inside the program, on a
// pseudo-terminal linked as COM2, with the settings, the data files (drive
// c:), the COM port links and the device's permanent memory in a demo folder
// of its own, so that a demo never touches the user's real files or ports.
// Construct it before anything reads the environment (the settings, the
// port mapping): it points LUMO_REGISTRY, LUMO_DRIVE_C, LUMO_COM_DIR,
// LUMO_DEV_DIR, LUMO_SNAPSHOT_DIR and LUMO_UPDATE_LOG into the demo folder
// for the rest of the process.
class DemoEnvironment {
 public:
  static constexpr unsigned kDemoPort = 2;

  // root empty: $XDG_DATA_HOME/lumo-config/demo (~/.local/share/...).
  explicit DemoEnvironment(std::string root = std::string());
  ~DemoEnvironment();
  DemoEnvironment(const DemoEnvironment&) = delete;
  DemoEnvironment& operator=(const DemoEnvironment&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Root() const { return root_; }
  std::string RegistryPath() const { return root_ + "/registry.reg"; }
  sim::SimDevice& Device() { return *device_; }

  // Preferences of a first demo run: call messages with names, in the window
  // of incoming calls too, tooltips and the kept status report, so that a
  // newcomer sees what the program does.
  static constexpr unsigned kFirstRunFlags = 0x02 | 0x04 | 0x08 | 0x10 | 0x20;

 private:
  std::string root_;
  bool ready_ = false;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
};

}  // namespace lumo
