#include "platform/xbase/key_index.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumo::xbase {
namespace {

using Model = std::set<std::pair<std::string, std::uint32_t>>;

std::vector<std::pair<std::string, std::uint32_t>> Entries(const KeyIndex& index) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (auto it = index.Begin(); it != index.End(); ++it) out.emplace_back(it.Key(), it.Recno());
  return out;
}

std::vector<std::pair<std::string, std::uint32_t>> Entries(const Model& model) {
  return {model.begin(), model.end()};
}

// Thousands of inserts, then mostly erases, over few keys (so that blocks
// fill, split and empty) against an ordered set; lookups and both directions
// of walking agree with it at every check.
TEST(KeyIndex, FollowsAnOrderedSetThroughRandomChanges) {
  for (bool unique : {false, true}) {
    std::mt19937 random(unique ? 11 : 12);
    KeyIndex index(3, unique);
    Model model;
    // Repeated keys for the tag that allows them, many keys for the unique one.
    const std::string letters = unique ? "abcdefghijklmnop\x81" : "ab\x81z";
    auto randomKey = [&] {
      std::string key(3, ' ');
      for (char& c : key) c = letters[random() % letters.size()];
      return key;
    };
    std::pair<std::string, std::uint32_t> last("aaa", 1);
    for (int step = 0; step < 24000; ++step) {
      // Runs of entries that follow each other, as a day's calls do.
      const bool follows = random() % 3 == 0;
      const std::string key = follows ? last.first : randomKey();
      const auto recno =
          follows ? last.second + 1 : static_cast<std::uint32_t>(1 + random() % 4000);
      const bool growing = step < 12000;
      // A record has one entry: a pair the index holds already is not inserted again.
      if (random() % 10 < (growing ? 9u : 2u) && model.count({key, recno}) == 0) {
        const auto same = model.lower_bound({key, 0});
        const bool clash = unique && same != model.end() && same->first == key;
        ASSERT_EQ(index.Insert(key, recno), !clash);
        if (!clash) model.insert({key, recno});
        if (!clash) last = {key, recno};
      } else if (!model.empty()) {
        // Mostly an entry the index holds, sometimes one it does not.
        auto victim = std::next(model.begin(), static_cast<long>(random() % model.size()));
        const auto gone = random() % 8 == 0 ? std::pair(key, recno + 4000) : *victim;
        index.Erase(gone.first, gone.second);
        model.erase(gone);
      }
      ASSERT_EQ(index.Size(), model.size());
      if (step % 500 != 0) continue;
      ASSERT_EQ(Entries(index), Entries(model)) << step;
      for (const std::string& probe :
           {std::string("a"), std::string("b\x81"), key, std::string()}) {
        auto it = index.LowerBound(probe, 0);
        auto expected = model.lower_bound({probe, 0});
        ASSERT_EQ(it == index.End(), expected == model.end()) << probe;
        if (expected != model.end()) {
          ASSERT_EQ(std::pair(std::string(it.Key()), it.Recno()), *expected);
        }
      }
      std::vector<std::pair<std::string, std::uint32_t>> backwards;
      for (auto it = index.End(); it != index.Begin();) {
        --it;
        backwards.emplace_back(it.Key(), it.Recno());
      }
      ASSERT_EQ(backwards, std::vector(model.rbegin(), model.rend()));
    }
  }
}

TEST(KeyIndex, BuildsAndAdoptsTheOrderOfKeysLaidOutByRecord) {
  // Records 1..6; keys longer than the eight bytes a build compares first.
  const std::string keys =
      "key-00001b"
      "key-00001a"
      "key-00001b"
      "key-00000z"
      "key-00001a"
      "\x81"
      "ey-00000a";
  KeyIndex all(10, false);
  all.Build(reinterpret_cast<const std::uint8_t*>(keys.data()), 6);
  std::vector<std::uint32_t> order;
  for (auto it = all.Begin(); it != all.End(); ++it) order.push_back(it.Recno());
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 5, 1, 3, 6}));

  KeyIndex unique(10, true);
  unique.Build(reinterpret_cast<const std::uint8_t*>(keys.data()), 6);
  std::vector<std::uint32_t> first;
  for (auto it = unique.Begin(); it != unique.End(); ++it) first.push_back(it.Recno());
  EXPECT_EQ(first, (std::vector<std::uint32_t>{4, 2, 1, 6}));  // the lowest of each key

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(keys.data());
  KeyIndex adopted(10, false);
  EXPECT_TRUE(adopted.Adopt(bytes, 6, order));
  EXPECT_EQ(Entries(adopted), Entries(all));
  const std::vector<std::vector<std::uint32_t>> refused = {
      {4, 5, 2, 1, 3, 6},  // equal keys out of record order
      {2, 4, 5, 1, 3, 6},  // keys out of order
      {4, 2, 5, 1, 3, 7},  // no such record
  };
  for (const auto& bad : refused) {
    EXPECT_FALSE(adopted.Adopt(bytes, 6, bad));
    EXPECT_EQ(adopted.Size(), 0u);
  }
  EXPECT_FALSE(unique.Adopt(bytes, 6, order));  // a unique tag with a key twice
}

}  // namespace
}  // namespace lumo::xbase
