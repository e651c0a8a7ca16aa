#pragma once

#include <optional>
#include <string>
#include <vector>

#include "resources/string_ids.h"

namespace lumo {

// The program's string table: every user-visible text by number. Texts are
// UTF-8. The table is built from the files in resources/strings/, one
// "id<TAB>Enum::kName<TAB>text" per line, where "\n" and "\t" in a text stand
// for a line break and a tab; the names become the enums of
// resources/string_ids.h (generated at build time), by which the code names
// every text. Message n (10000..10999) has its explanation at n + 1000.
class StringTable {
 public:
  static const StringTable& Instance();

  // By number: for ids the device sends and for those computed by a rule
  // (a control's tip at 18000 + its id, a command's menu help at its id).
  std::optional<std::string> Find(int id) const;
  // Empty text for an id without text.
  std::string Get(int id) const;
  bool Contains(int id) const { return Find(id).has_value(); }
  // Ids defined more than once across the string files (the later file wins);
  // the table is meant to have none.
  const std::vector<int>& DuplicateIds() const;

 private:
  StringTable();
  struct Impl;
  const Impl* impl_;
};

constexpr int ToInt(StringId id) {
  return static_cast<int>(id);
}
constexpr int ToInt(MessageId id) {
  return static_cast<int>(id);
}
constexpr int ToInt(ProgressTextId id) {
  return static_cast<int>(id);
}
// The string id of a message's explanation.
constexpr int ExplanationId(MessageId id) {
  return ToInt(id) + 1000;
}

// The text of an id; empty for an id without text.
std::string LoadString(StringId id);
// A message's short text, and its explanation.
std::string LoadString(MessageId id);
std::string LoadExplanation(MessageId id);
std::string LoadString(ProgressTextId id);

}  // namespace lumo
