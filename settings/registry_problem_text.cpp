/*
 * Builds the message about the last load of a registry file from pieces in a fixed order: the load
 * problem, the UTF-8 notice with its note on replaced characters, and a closing text. Each piece
 * before the closing one ends with a blank that separates it from the next.
 */
#include "settings/registry_problem_text.h"

#include <optional>

#include "platform/registry/registry_file.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

// One pass over the text, so that a "%2" inside the file name stays as it is.
std::string Fill(std::string_view text, const std::string& first, const std::string& second) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      // The increment moves on to the digit, and the loop then steps past it. A "%" before
      // anything else is copied.
      out += text[++i] == '1' ? first : second;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<StringId> TextId(RegistryFileStatus status) {
  switch (status) {
    case RegistryFileStatus::kUnreadable:
      return StringId::kRegistryUnreadable;
    case RegistryFileStatus::kNotRegedit4:
      return StringId::kRegistryNotRegedit4;
    case RegistryFileStatus::kDamaged:
      return StringId::kRegistryBadLines;
    case RegistryFileStatus::kTooLarge:
      return StringId::kRegistryTooLarge;
    default:
      // A status without a text of its own adds no first piece.
      return std::nullopt;
  }
}

}  // namespace

std::string RegistryProblemText(const RegistryFile& file) {
  const RegistryLoadResult& load = file.LastLoad();
  std::string text;
  if (std::optional<StringId> id = TextId(load.status)) {
    text = Fill(LoadString(*id), file.FilePath(), std::to_string(load.firstBadLine)) + " ";
  }
  if (load.readAsUtf8) {
    text += Fill(LoadString(StringId::kRegistryReadAsUtf8), file.FilePath(), {}) + " ";
    if (load.lostCharacters) text += LoadString(StringId::kRegistryUtf8CharactersReplaced) + " ";
  }
  // Without an earlier piece the closing text is not added either. This also ensures that back()
  // below has a character to read.
  if (text.empty()) return {};
  if (!load.Sound() || load.lostCharacters) text += LoadString(StringId::kRegistryKeptAsBad);
  // A blank is left over when no closing text followed.
  if (text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace lumo
