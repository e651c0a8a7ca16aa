// Configuration snapshots: the JSON file both ways, its refusals, and the
// folder that keeps the newest 20.
#include "settings/config_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "settings/snapshot_store.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

// The snapshot times are local times: the tests run in a fixed zone.
class UtcZone {
 public:
  // Copies the old value into a string, because the pointer from getenv may no longer hold after
  // setenv.
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts the zone back when the test's scope ends, even after a failed ASSERT, so later tests see
  // the zone they started with.
  ~UtcZone() {
    // Empty means that no zone was saved, and the variable is removed again.
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string saved_;
};

constexpr std::int64_t kJan31 = 1738315353;  // 2025-01-31T09:22:33Z

// Fills the three groups with values at the edges: numbers of full length, a letter outside ASCII,
// empty texts, and the largest type value. A file that loses or shortens one of them fails the
// comparison.
ConfigSnapshot FullSnapshot() {
  ConfigSnapshot snapshot;
  snapshot.takenAt = kJan31;
  snapshot.reason = "transmit";
  snapshot.deviceType = "KBQ-V2";
  snapshot.firmwareVersion = "01.03.36";
  snapshot.firmwareDate = "15.03.01 10:30";
  snapshot.hasExtensions = snapshot.hasSecondBChannel = snapshot.hasExchange = true;
  CSettings& c = snapshot.config;
  c.Msns.SetMsn(0, 0, "1234#");
  c.Msns.SetMsn(0, 2, "Ñ5");
  c.Msns.SetMsn(3, 1, std::string(20, '9'));
  c.CLIR = {0, 1, 0, 0};
  c.COLR = {0, 0, 0, 7};
  c.RingCircuit = {1, 0, 1, 0};
  c.DivertType = {255, 1, 2, 255};
  c.DivertNumber = {"", "0301", std::string(20, '3'), ""};
  // Says how many entries of the three lists below count; set to 1, it leaves the second entry out
  // of the file.
  snapshot.exchangeEntries = 2;
  c.ExtServedNumber = {"1234", "55"};
  c.ExtDivertNumber = {"0309", std::string(21, '8')};
  c.ExtDivertType = {4, 0xFFFFFFFFu};  // none chosen
  return snapshot;
}

TEST(ConfigSnapshot, EveryGroupTravelsThroughTheFile) {
  UtcZone utc;
  const ConfigSnapshot snapshot = FullSnapshot();
  std::string error;
  std::optional<ConfigSnapshot> back = ConfigSnapshot::FromJson(snapshot.ToJson(), &error);
  // The error goes into the message, and the test stops here because back is dereferenced below.
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(back->SameContent(snapshot));
  EXPECT_EQ(back->takenAt, kJan31);
  EXPECT_EQ(back->reason, "transmit");
  EXPECT_EQ(back->config.Msns, snapshot.config.Msns);
  EXPECT_EQ(back->config.ExtDivertType[1], 0xFFFFFFFFu);
  EXPECT_EQ(back->config.COLR[3], 7u);

  ConfigSnapshot partial = snapshot;
  // The values stay in partial.config; the flags alone decide what is written.
  partial.hasSecondBChannel = partial.hasExchange = false;
  back = ConfigSnapshot::FromJson(partial.ToJson(), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(back->hasExtensions);
  EXPECT_FALSE(back->hasSecondBChannel);
  EXPECT_FALSE(back->hasExchange);
  // Content compares as different when the groups present differ, even though the extensions are
  // equal.
  EXPECT_FALSE(back->SameContent(snapshot));
  EXPECT_EQ(back->config.DivertType, CSettings().DivertType);  // a missing group keeps defaults
}

// The file as the README describes it (one group shown in full).
TEST(ConfigSnapshot, TheFileReadsAsDocumented) {
  UtcZone utc;
  ConfigSnapshot snapshot = FullSnapshot();
  snapshot.hasExtensions = snapshot.hasSecondBChannel = false;
  snapshot.exchangeEntries = 1;
  // Compares the whole text, so the order of the keys, the indentation and the final line break
  // are part of the format.
  EXPECT_EQ(snapshot.ToJson(), R"({
  "format": "lumo-config-snapshot",
  "version": 1,
  "taken": "2025-01-31T09:22:33+00:00",
  "reason": "transmit",
  "device": {
    "type": "KBQ-V2",
    "firmware": "01.03.36",
    "firmwareDate": "15.03.01 10:30"
  },
  "exchangeDiversions": [
    {
      "msn": "1234",
      "destination": "0309",
      "type": 4
    }
  ]
}
)");
  // The three-group text is searched for a piece of its first extension: an empty MSN keeps its
  // place in the list, and Ñ is written as it is, not as an escape.
  std::string text = FullSnapshot().ToJson();
  EXPECT_NE(text.find(R"("msns": [
        "1234#",
        "",
        "Ñ5"
      ],
      "externalLine": 1,
      "callWaitingSuppressed": 0,
      "groupCall": 1,
      "clip": 0,
      "clir": 0,)"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("\"extensions\""), text.find("\"secondBChannelDiversions\""));
}

// Each case but the first spoils one spot of a good file, so the refusal can be traced to that
// spot. The reason is searched for as a part of the message, which leaves the rest of the wording
// free.
TEST(ConfigSnapshot, FilesThatAreNoUsableSnapshotAreRefusedWithTheReason) {
  UtcZone utc;
  const std::string good = FullSnapshot().ToJson();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // Finds the first occurrence, so "groupCall": 1 is changed in the first extension that has it.
    // The check names a pattern that no longer occurs in the file.
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"{ not json", "not a JSON text"},
      {replaced("lumo-config-snapshot", "something-else"), "not a configuration snapshot"},
      {replaced("\"version\": 1", "\"version\": 2"), "format version 2"},
      {replaced("\"1234#\"", "\"" + std::string(21, '1') + "\""), "longer than 20"},
      {replaced("\"extension\": 2", "\"extension\": 3"), "out of order"},
      {replaced("\"groupCall\": 1", "\"groupCall\": 256"), "outside 0..255"},
      {replaced("\"groupCall\": 1", "\"groupCall\": \"1\""), "not a whole number"},
      {replaced("\"msn\": \"55\"", "\"msn\": \"\""), "only a single entry"},
      {replaced("2025-01-31T09:22:33+00:00", "yesterday"), "taken is not a time"},
      {replaced("\"device\"", "\"gadget\""), "missing device"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ConfigSnapshot::FromJson(c.text, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // One entry here and ten from the loop make eleven, one above the limit.
  std::string eleven = "{\"msn\": \"1\", \"destination\": \"2\", \"type\": 1}";
  for (int i = 0; i < 10; ++i) eleven += ", {\"msn\": \"1\", \"destination\": \"2\", \"type\": 1}";
  std::string error;
  // Keeps the good text up to the exchange group, then adds the long list and closes the object by
  // hand.
  std::string tooMany = good.substr(0, good.find("\"exchangeDiversions\"")) +
                        "\"exchangeDiversions\": [" + eleven + "]}";
  EXPECT_FALSE(ConfigSnapshot::FromJson(tooMany, &error));
  EXPECT_NE(error.find("at most 10"), std::string::npos) << error;
}

// The offset is taken off to get UTC: 10:22:33+01:00 and 04:52:33-04:30 are both 09:22:33Z.
// Refused are a month 13, a blank in place of the T, and an offset without its colon.
TEST(ConfigSnapshot, TimesCarryTheirOffsetFromUtc) {
  EXPECT_EQ(ConfigSnapshot::ParseTimeText("2025-01-31T09:22:33Z"), kJan31);
  EXPECT_EQ(ConfigSnapshot::ParseTimeText("2025-01-31T10:22:33+01:00"), kJan31);
  EXPECT_EQ(ConfigSnapshot::ParseTimeText("2025-01-31T04:52:33-04:30"), kJan31);
  EXPECT_FALSE(ConfigSnapshot::ParseTimeText("2025-13-31T09:22:33Z"));
  EXPECT_FALSE(ConfigSnapshot::ParseTimeText("2025-01-31 09:22:33Z"));
  EXPECT_FALSE(ConfigSnapshot::ParseTimeText("2025-01-31T09:22:33+0100"));
  // Needed from here on: parsing uses the offset in the text, while LocalTimeText uses the zone of
  // the process.
  UtcZone utc;
  EXPECT_EQ(ConfigSnapshot::LocalTimeText(kJan31), "2025-01-31T09:22:33+00:00");
}

TEST(SnapshotStore, KeepsTheNewest20AndNothingElseIsTouched) {
  UtcZone utc;
  test::TempFolder folder;
  SnapshotStore store(folder / "snapshots");  // made with the first snapshot
  ASSERT_TRUE(store.List().empty());
  // Made by hand so that other files can lie there before the first snapshot.
  ASSERT_TRUE(std::filesystem::create_directories(folder / "snapshots"));
  test::WriteFile(folder / "snapshots/notes.txt", "mine");
  // Begins and ends like a snapshot's name but has no time in it, so it must be neither counted
  // nor deleted.
  test::WriteFile(folder / "snapshots/snapshot-old.json", "{}");

  ConfigSnapshot snapshot = FullSnapshot();
  std::vector<std::string> paths;
  // 25 snapshots an hour apart with room for 20: numbers 0 to 4 go, 5 to 24 stay.
  for (int i = 0; i < 25; ++i) {
    snapshot.takenAt = kJan31 + 3600 * i;
    // Marks each snapshot with its number, so the content can be matched to the file.
    snapshot.config.DivertNumber[0] = std::to_string(i);
    std::string error;
    std::optional<std::string> path = store.Keep(snapshot, &error);
    ASSERT_TRUE(path) << error;
    paths.push_back(*path);
  }
  EXPECT_EQ(paths[0], folder / "snapshots/snapshot-20250131T092233Z.json");
  std::vector<SnapshotStore::Entry> kept = store.List();
  ASSERT_EQ(kept.size(), SnapshotStore::kKept);
  EXPECT_EQ(kept.front().path, paths[24]);  // newest first
  EXPECT_EQ(kept.back().path, paths[5]);
  ASSERT_TRUE(kept.front().snapshot);
  EXPECT_EQ(kept.front().snapshot->config.DivertNumber[0], "24");
  // Number 4 is the newest of those removed, right at the limit.
  EXPECT_FALSE(std::filesystem::exists(paths[4]));
  EXPECT_EQ(test::ReadFile(folder / "snapshots/notes.txt"), "mine");
  EXPECT_TRUE(std::filesystem::exists(folder / "snapshots/snapshot-old.json"));
}

// Twelve snapshots share one time, so their names need a running number. Going past nine matters:
// compared as text, -12 would come before -2 and the order would break.
TEST(SnapshotStore, SnapshotsOfOneSecondKeepTheirOrderAndDamagedFilesAreListed) {
  UtcZone utc;
  test::TempFolder folder;
  SnapshotStore store(folder.Path());
  ConfigSnapshot snapshot = FullSnapshot();
  for (int i = 0; i < 12; ++i) {
    snapshot.reason = std::to_string(i);
    ASSERT_TRUE(store.Keep(snapshot));
  }
  std::vector<SnapshotStore::Entry> kept = store.List();
  ASSERT_EQ(kept.size(), 12u);
  // Newest first, so entry 0 is the twelfth snapshot, whose reason is "11" because the loop counts
  // from 0.
  EXPECT_EQ(kept[0].path, folder / "snapshot-20250131T092233Z-12.json");
  EXPECT_EQ(kept[0].snapshot->reason, "11");
  EXPECT_EQ(kept[11].snapshot->reason, "0");

  test::WriteFile(kept[3].path, "{\"format\": \"lumo-config-snapshot\"");
  kept = store.List();
  // The damaged file keeps its place in the list, with an error where the snapshot would be, so it
  // does not hide the others.
  EXPECT_FALSE(kept[3].snapshot);
  EXPECT_NE(kept[3].error.find("not a JSON text"), std::string::npos) << kept[3].error;

  test::WriteFile(folder / "file", "");
  SnapshotStore blocked(folder / "file/snapshots");  // a file where the folder should be
  std::string error;
  // Keep reports the failure through its empty result and the error text.
  EXPECT_FALSE(blocked.Keep(snapshot, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lumo
