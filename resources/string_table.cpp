/*
 * Parses the texts in kStringTableFiles into one map from id to text and answers look-ups from it.
 * The first call of Instance builds the table, with ParseInto going through the files in array
 * order. After that the table is only read.
 */
#include "resources/string_table.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "resources/string_table_data.h"

namespace lumo {

struct StringTable::Impl {
  std::unordered_map<int, std::string> texts;
  std::vector<int> duplicates;
};

namespace {

// Takes both characters of a known escape at once, so an escaped backslash followed by n stays a
// backslash and an n, not a line break. An unknown escape, or a backslash at the very end, is
// copied as it stands.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n') {
        out.push_back('\n');
        ++i;
        continue;
      }
      if (next == 't') {
        out.push_back('\t');
        ++i;
        continue;
      }
      if (next == '\\') {
        out.push_back('\\');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

void ParseInto(std::string_view data, std::unordered_map<int, std::string>& texts,
               std::vector<int>& duplicates) {
  while (!data.empty()) {
    std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    int id = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, id);
    // The number must fill the whole field before the tab: a line starting with 12x is skipped, as
    // is one whose number does not fit an int.
    if (ec != std::errc() || ptr != line.data() + tab) continue;
    // Each repeat is listed, so an id defined three times appears here twice.
    if (texts.count(id)) duplicates.push_back(id);
    texts[id] = Unescape(line.substr(tab + 1));
  }
}

}  // namespace

StringTable::StringTable() {
  auto* impl = new Impl;
  for (std::size_t i = 0; i < kStringTableFileCount; ++i)
    ParseInto(kStringTableFiles[i], impl->texts, impl->duplicates);
  impl_ = impl;
}

const StringTable& StringTable::Instance() {
  static const StringTable table;
  return table;
}

std::optional<std::string> StringTable::Find(int id) const {
  auto it = impl_->texts.find(id);
  if (it == impl_->texts.end()) return std::nullopt;
  return it->second;
}

const std::vector<int>& StringTable::DuplicateIds() const {
  return impl_->duplicates;
}

std::string StringTable::Get(int id) const {
  return Find(id).value_or(std::string());
}

std::string LoadString(int id) {
  return StringTable::Instance().Get(id);
}

}  // namespace lumo
