#include "settings/registry_problem_text.h"

#include "platform/registry/registry_file.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

// One pass over the text, so that a "%2" inside the file name stays as it is.
std::string Fill(std::string_view text, const std::string& first, const std::string& second) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[++i] == '1' ? first : second;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

constexpr int kUtf8Note = 22305;
constexpr int kUtf8LostNote = 22306;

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
  std::string text;
  if (int id = TextId(load.status); id != 0) {
    text = Fill(LoadString(id), file.FilePath(), std::to_string(load.firstBadLine)) + " ";
  }
  if (load.readAsUtf8) {
    text += Fill(LoadString(kUtf8Note), file.FilePath(), {}) + " ";
    if (load.lostCharacters) text += LoadString(kUtf8LostNote) + " ";
  }
  if (text.empty()) return {};
  if (!load.Sound() || load.lostCharacters) text += LoadString(22304);
  if (text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace lumo
