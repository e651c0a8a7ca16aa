#pragma once

#include <optional>
#include <string>

#include "sim/sim_config.h"

namespace lumo::sim {

// The permanent memory of the simulated telephone system in a file:
//   0  8 bytes  "LUMOSIM" and format version 1
//   8  u16      image length (SimConfig::kImageSize)
//   10 image    the configuration tables (SimConfig::Image)
//   .. u16      FCS of the image (the frame check of the serial protocol)
// Writes go to a temporary file beside it that is then renamed over it, so a
// crash never leaves half a file.
class StateFile {
 public:
  enum class Status { kLoaded, kMissing, kUnreadable, kCorrupt };

  explicit StateFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // A missing, unreadable or corrupt file yields no configuration and is left
  // as it is.
  Status Load(SimConfig* config) const;
  bool Store(const SimConfig& config) const;

 private:
  std::string path_;
};

}  // namespace lumo::sim
