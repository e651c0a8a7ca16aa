#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui_port/ui_services.h"
#include "update/update_file.h"

namespace lumo {

// What the update page knows of the connected telephone system.
struct ConnectedDevice {
  std::string controller;  // the device type it reported ("KBQ-V2", "KBQ-USB", ...)
  std::string version;     // its firmware version ("01.03.36")
};

// The update page's information text about a chosen file: whether it suits the
// connected device, its version, and whether updating is recommended.
std::string EvaluateUpdateFile(const std::string& path, const ConnectedDevice& device);

// Receives the texts for the update page's status line.
using UpdateStatusSink = std::function<void(const std::string& text)>;

// The check before an update: opens the file, matches its type and version against
// the device (asking whether to go on with a version that is not newer) and loads
// its blocks. Every failure is told to the user through ui and ends in nullptr;
// success hands over the loaded, open file.
std::unique_ptr<CUpdateFile> CheckUpdateFile(const std::string& path, const ConnectedDevice& device,
                                             const UpdateStatusSink& setStatus,
                                             const UiServices& ui);

}  // namespace lumo
