// libFuzzer target: the status report loader on arbitrary bytes. Loading
// gives a result, never reads outside its buffers, and what it loaded saves
// and loads back as the same number of lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/status_report.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace {

// A scratch folder of this process, removed when the fuzzer exits.
const lumo::test::TempFolder& Dir() {
  static const lumo::test::TempFolder dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Dir() / "Lumo.txt";
  const std::string again = Dir() / "again.txt";
  lumo::test::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  lumo::CStatusReport report;
  if (!report.Load(path)) return 0;
  const std::size_t lines = report.Count();
  for (const lumo::StatusEntry& entry : report.Snapshot()) {
    // A field never holds the line end or the tab that separates it.
    if (entry.message.find('\n') != std::string::npos ||
        entry.message.find('\t') != std::string::npos)
      std::abort();
  }
  if (lines == 0) return 0;
  if (!report.Save(again)) std::abort();
  lumo::CStatusReport reloaded;
  if (!reloaded.Load(again) || reloaded.Count() != lines) std::abort();
  return 0;
}
