#include "settings/registry_problem_text.h"

#include "platform/registry/registry_file.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

std::string Fill(std::string text, const std::string& first, const std::string& second = {}) {
  for (auto [mark, value] : {std::pair{"%1", &first}, std::pair{"%2", &second}}) {
    if (std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, *value);
  }
  return text;
}

int TextId(RegistryFileStatus status) {
  switch (status) {
    case RegistryFileStatus::kUnreadable:
      return 22300;
    case RegistryFileStatus::kNotRegedit4:
      return 22301;
    case RegistryFileStatus::kDamaged:
      return 22302;
    case RegistryFileStatus::kTooLarge:
      return 22303;
    default:
      return 0;
  }
}

}  // namespace

std::string RegistryProblemText(const RegistryFile& file) {
  const RegistryLoadResult& load = file.LastLoad();
  int id = TextId(load.status);
  if (id == 0) return {};
  std::string text = Fill(LoadString(id), file.FilePath(), std::to_string(load.firstBadLine));
  return text + " " + LoadString(22304);
}

}  // namespace lumo
