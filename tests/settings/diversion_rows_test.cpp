// The rows of the two diversion pages without widgets, and the merge of the
// exchange's diversion reports into the exchange page's rows.
#include "settings/diversion_rows.h"

#include <gtest/gtest.h>

#include "settings/exchange_diversion_rows.h"

namespace lumo {
namespace {

using XRow = ExchangeDiversionRows::Row;

TEST(DiversionRows, OffIsStoredAs255AndAnEmptyDestinationIsOff) {
  CSettings settings;
  settings.DivertType = {255, 1, 4, 9};
  settings.DivertNumber = {"", "0301", "\xC3\xBF\xC3\xBF", "7"};  // 0xFF bytes: erased
  DiversionRows rows;
  rows.Show(settings);
  EXPECT_EQ(rows.rows[0], (DiversionRows::Row{"", 0}));
  EXPECT_EQ(rows.rows[1], (DiversionRows::Row{"0301", 1}));
  EXPECT_EQ(rows.rows[2], (DiversionRows::Row{"", 4}));
  EXPECT_EQ(rows.rows[3].type, DiversionRows::kNoType);

  rows.rows[0] = {"0891", 0};  // a destination with "desactivado"
  rows.rows[1] = {"", 1};      // "inmediato" without destination
  rows.rows[2] = {"12", 3};
  CSettings written;
  rows.WriteInto(written);
  EXPECT_EQ(written.DivertType, (std::array<std::uint32_t, 4>{255, 255, 3, 255}));
  EXPECT_EQ(written.DivertNumber[0], "0891");
}

TEST(ExchangeDiversionRows, ListAndAllMsnsForms) {
  const std::string all = ExchangeDiversionRows::AllMsnsText();
  ASSERT_EQ(all, "Todos los MSNs");

  CSettings none;
  ExchangeDiversionRows rows;
  rows.Show(none);  // nothing stored: all MSNs, off, no destination
  EXPECT_EQ(rows.rows[0], (XRow{all, "", 0}));

  CSettings list;
  list.ExtServedNumber = {"111", "222", "333"};
  list.ExtDivertNumber = {"01", "02", ""};
  list.ExtDivertType = {1, 255, 3};
  rows.Show(list);  // stops at the first entry without destination
  EXPECT_EQ(rows.rows[0], (XRow{"111", "01", 1}));
  EXPECT_EQ(rows.rows[1], (XRow{"222", "02", 0}));
  EXPECT_EQ(rows.rows[2], XRow{});

  rows.Clear();
  rows.rows[0] = {"111", "05", 2};
  rows.rows[2] = {"333", "", 4};                                 // no destination: type 0
  rows.rows[3] = {"444", "06", ExchangeDiversionRows::kNoType};  // none chosen: -1
  CSettings written;
  EXPECT_EQ(rows.WriteInto(written), 3);  // rows 0, 2, 3 packed
  EXPECT_EQ(written.ExtServedNumber[1], "333");
  EXPECT_EQ(written.ExtDivertType[1], 0u);
  EXPECT_EQ(written.ExtDivertType[2], 0xFFFFFFFFu);
  EXPECT_EQ(written.ExtServedNumber[3], "");

  rows.rows[5] = {all, "0309", 1};  // all MSNs in any row: the single entry
  EXPECT_EQ(rows.WriteInto(written), 1);
  EXPECT_EQ(written.ExtServedNumber[0], "");
  EXPECT_EQ(written.ExtDivertNumber[0], "0309");
  EXPECT_EQ(written.ExtDivertType[0], 1u);
  EXPECT_EQ(written.ExtServedNumber[1], "");

  CSettings allForm;
  allForm.ExtDivertNumber[0] = "0309";
  allForm.ExtDivertType[0] = 255;
  rows.Show(allForm);  // off: the destination is not shown
  EXPECT_EQ(rows.rows[0], (XRow{all, "", 0}));
}

TEST(ExchangeDiversionRows, MsnChoicesTakeOutgoingMsnsFirstEachOnce) {
  CSettings settings;
  settings.Msns.SetMsn(0, 0, "10#");
  settings.Msns.SetMsn(0, 1, "30");
  settings.Msns.SetMsn(1, 0, "20");
  settings.Msns.SetMsn(2, 2, "10");
  EXPECT_EQ(ExchangeDiversionRows::MsnChoices(settings),
            (std::vector<std::string>{"10", "20", "30"}));
}

// Every (current type, kind, destination empty or not) case of the merge, on
// a row that already holds the report's MSN.
TEST(ExchangeDiversionRows, MergeTables) {
  struct Case {
    int current;
    int kind;
    bool active;
    int merged;
  };
  const Case cases[] = {
      // current: 0 off, 1 immediate, 2 on busy, 3 delayed, 4 delayed/on busy;
      // kind: 0 unconditional, 1 on busy, 2 on no reply.
      {0, 0, true, 1},  {0, 1, true, 2},  {0, 2, true, 3},  {1, 0, true, 1},  {1, 1, true, 1},
      {1, 2, true, 1},  {2, 0, true, 1},  {2, 1, true, 2},  {2, 2, true, 4},  {3, 0, true, 1},
      {3, 1, true, 4},  {3, 2, true, 3},  {4, 0, true, 1},  {4, 1, true, 4},  {4, 2, true, 4},
      {0, 0, false, 0}, {0, 1, false, 0}, {0, 2, false, 0}, {1, 0, false, 0}, {1, 1, false, 1},
      {1, 2, false, 1}, {2, 0, false, 2}, {2, 1, false, 0}, {2, 2, false, 2}, {3, 0, false, 3},
      {3, 1, false, 3}, {3, 2, false, 0}, {4, 0, false, 4}, {4, 1, false, 3}, {4, 2, false, 2},
  };
  for (const bool allMsns : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "current " << c.current << " kind " << c.kind
                                      << (c.active ? " with" : " without") << " destination"
                                      << (allMsns ? ", all MSNs" : ""));
      ExchangeDiversionRows rows;
      const std::string msn = allMsns ? ExchangeDiversionRows::AllMsnsText() : "123";
      rows.rows[0] = {"999", "01", 1};
      rows.rows[1] = {msn, "0301", c.current};
      ExchangeDiversionEntry report{static_cast<std::uint8_t>(c.kind), 0, allMsns ? "" : "123",
                                    c.active ? "0309" : ""};
      ExchangeDiversionRows merged = ExchangeDiversionRows::Merge(rows, report);
      EXPECT_EQ(merged.rows[1], (XRow{msn, "0301", c.merged}));  // the edit is not changed
      EXPECT_EQ(merged.rows[0], rows.rows[0]);
      EXPECT_EQ(merged.rows[2], XRow{});
      EXPECT_EQ(ExchangeDiversionRows::MergedType(c.current, c.kind, c.active), c.merged);
    }
  }
}

TEST(ExchangeDiversionRows, AReportForANewMsnTakesTheFirstFreeRow) {
  ExchangeDiversionRows rows;
  rows.rows[0] = {"111", "01", 1};
  rows = ExchangeDiversionRows::Merge(rows, {1, 0, "123", "0301"});
  EXPECT_EQ(rows.rows[1], (XRow{"123", "0301", 2}));
  rows = ExchangeDiversionRows::Merge(rows, {2, 0, "123", "0302"});
  EXPECT_EQ(rows.rows[1], (XRow{"123", "0301", 4}));  // one row: "retardado/ocupado"
  rows = ExchangeDiversionRows::Merge(rows, {2, 0, "", "0303"});
  EXPECT_EQ(rows.rows[2], (XRow{ExchangeDiversionRows::AllMsnsText(), "0303", 3}));
  rows = ExchangeDiversionRows::Merge(rows, {0, 0, "456", ""});  // inactive: only the type
  EXPECT_EQ(rows.rows[3], XRow{});

  // No free row, or a kind without a column: the report is dropped.
  for (int i = 0; i < ExchangeDiversionRows::kRows; ++i) {
    rows.rows[i] = {std::to_string(i), "0", 1};
  }
  EXPECT_EQ(ExchangeDiversionRows::Merge(rows, {0, 0, "77", "0301"}), rows);
  EXPECT_EQ(ExchangeDiversionRows::Merge(rows, {3, 0, "1", "0301"}), rows);
  // A current type without an item (none selected) counts as off.
  EXPECT_EQ(ExchangeDiversionRows::MergedType(ExchangeDiversionRows::kNoType, 1, true), 2);
}

}  // namespace
}  // namespace lumo
