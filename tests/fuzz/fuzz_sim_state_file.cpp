// libFuzzer target: the simulator's state file on arbitrary bytes. Loading
// gives a result; a configuration it takes stores and loads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/state_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace {

const lumo::test::TempFolder& Dir() {
  static const lumo::test::TempFolder dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::sim::StateFile file(Dir() / "state.bin");
  lumo::test::WriteFile(file.Path(), std::string_view(reinterpret_cast<const char*>(data), size));
  lumo::sim::SimConfig config;
  if (file.Load(&config) != lumo::sim::StateFile::Status::kLoaded) return 0;
  if (!file.Store(config)) std::abort();
  lumo::sim::SimConfig reloaded;
  if (file.Load(&reloaded) != lumo::sim::StateFile::Status::kLoaded ||
      reloaded.Image() != config.Image())
    std::abort();
  return 0;
}
