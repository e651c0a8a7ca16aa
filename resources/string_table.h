#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumo {

// The program's string table: every user-visible text by number. Message n
// (10000..10999) has its explanation at n + 1000. Texts are UTF-8. The table is
// built from the files in resources/strings/, one "id<TAB>text" per line, where
// "\n" and "\t" in a text stand for a line break and a tab.
class StringTable {
 public:
  static const StringTable& Instance();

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

// Shorthand for StringTable::Instance().Get(id).
std::string LoadString(int id);

}  // namespace lumo
