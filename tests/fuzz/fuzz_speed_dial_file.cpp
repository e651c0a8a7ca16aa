// libFuzzer target: the speed dial file on arbitrary bytes. Loading gives a
// result; a file it takes holds numbers only, and saving it gives a file that
// loads back as the same numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "addressbook/speed_dial_directory.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace {

const lumo::test::TempFolder& Dir() {
  static const lumo::test::TempFolder dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Dir() / "Lumo.hdl";
  lumo::test::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  lumo::SpeedDialDirectory directory;
  if (!directory.Load(path)) return 0;
  std::string numbers[lumo::SpeedDialDirectory::kSlotCount];
  for (int slot = 0; slot < lumo::SpeedDialDirectory::kSlotCount; ++slot) {
    numbers[slot] = directory.GetNumber(slot);
    if (numbers[slot].size() > lumo::SpeedDialDirectory::kSlotSize ||
        numbers[slot].find_first_not_of("0123456789") != std::string::npos)
      std::abort();
  }
  if (!directory.Save()) std::abort();
  lumo::SpeedDialDirectory reloaded;
  if (!reloaded.Load(path)) std::abort();
  for (int slot = 0; slot < lumo::SpeedDialDirectory::kSlotCount; ++slot) {
    if (reloaded.GetNumber(slot) != numbers[slot]) std::abort();
  }
  return 0;
}
