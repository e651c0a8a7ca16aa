// Reads arbitrary bytes as a REGEDIT4 file, loads and saves the settings on
// the result, and checks that what the writer makes reads back completely and
// writes again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/regedit4_reader.h"
#include "platform/registry/regedit4_writer.h"
#include "platform/registry/registry_store.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  RegistryStore store;
  Regedit4Reader::Read(std::string_view(reinterpret_cast<const char*>(data), size), store);

  CSettings settings;
  settings.LoadAll(store, ScreenSize{1024, 768});
  if (settings.ActiveSlot > 3) std::abort();
  settings.SaveAll(store);

  const std::string written = Regedit4Writer::Write(store);
  RegistryStore again;
  if (!Regedit4Reader::Read(written, again).Ok()) std::abort();
  if (Regedit4Writer::Write(again) != written) std::abort();

  CSettings reloaded;
  reloaded.LoadAll(again, ScreenSize{1024, 768});
  if (!(reloaded == settings)) std::abort();
  return 0;
}
