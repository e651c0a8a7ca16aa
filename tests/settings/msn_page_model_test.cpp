// The MSN page without widgets: showing and writing the extension group, and
// the consistency rules as the user's typing, focus changes and clicks
// trigger them.
#include "settings/msn_page_model.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using Row = MsnPageModel::Row;

// A click on a box that did not have the focus: the focus arrives first, then
// the box toggles.
void ClickOutgoing(MsnPageModel& model, int e, int k) {
  model.OutgoingActivated(e, k);
  model.SetOutgoing(e, k, !model.RowAt(e, k).outgoing);
}
void ClickIncoming(MsnPageModel& model, int e, int k) {
  model.IncomingActivated(e, k);
  model.SetIncoming(e, k, !model.RowAt(e, k).incoming);
}

TEST(MsnPageModel, ShowsAndWritesTheExtensionGroup) {
  CSettings settings;
  settings.Msns.SetMsn(1, 0, "1234#");  // outgoing only
  settings.Msns.SetMsn(1, 1, "55");
  settings.Msns.SetMsn(2, 0, "777");
  settings.Msns.SetMsn(2, 2, "99");
  settings.CLIR = {0, 1, 0, 0};
  settings.COLR = {0, 0, 0, 7};
  settings.PreferedDialtones = {1, 0, 1, 1};

  MsnPageModel model;
  model.Show(settings);
  EXPECT_EQ(model.RowAt(1, 0), (Row{"1234", false, true}));
  EXPECT_EQ(model.RowAt(1, 1), (Row{"55", true, false}));
  EXPECT_EQ(model.RowAt(2, 0), (Row{"777", true, true}));
  EXPECT_EQ(model.RowAt(2, 1), (Row{"", false, false}));
  EXPECT_EQ(model.RowAt(0, 0), (Row{"", false, false}));  // no MSNs at all
  EXPECT_TRUE(model.FeatureOn(1, MsnPageModel::kClir));
  EXPECT_TRUE(model.FeatureOn(3, MsnPageModel::kColr));  // hidden, but kept
  EXPECT_FALSE(model.FeatureOn(1, MsnPageModel::kExternalLine));

  CSettings written;
  written.Msns.SetMsn(0, 0, "stale");
  model.WriteInto(written);
  EXPECT_EQ(written.Msns.GetMsn(1, 0), "1234#");  // the mark is restored
  EXPECT_EQ(written.Msns.GetMsn(2, 1), "99");     // incoming-only rows packed from slot 1
  EXPECT_EQ(written.Msns.GetMsn(2, 2), "");
  EXPECT_EQ(written.Msns.GetMsn(0, 0), "");  // an empty extension stays empty
  EXPECT_EQ(written.COLR, (std::array<std::uint32_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(written.PreferedDialtones, settings.PreferedDialtones);
}

TEST(MsnPageModel, WritingKeepsOnlyMarkedRowsAndTheLastOutgoingOne) {
  MsnPageModel model;
  model.TextChanged(0, 0, "11");
  model.TextChanged(0, 1, "22");
  model.SetIncoming(0, 1, false);  // text but no marks: not stored
  model.SetOutgoing(0, 0, true);
  model.TextChanged(0, 2, "33");
  model.SetOutgoing(0, 2, true);  // the last outgoing row wins slot 0
  model.SetIncoming(0, 2, false);
  CSettings written;
  model.WriteInto(written);
  EXPECT_EQ(written.Msns.GetMsn(0, 0), "33#");
  EXPECT_EQ(written.Msns.GetMsn(0, 1), "");
  EXPECT_EQ(written.Msns.GetMsn(0, 2), "");

  // An outgoing-only MSN of 20 digits has no room for its mark: kept whole.
  MsnPageModel full;
  full.TextChanged(1, 0, std::string(20, '5'));
  full.SetOutgoing(1, 0, true);
  full.SetIncoming(1, 0, false);
  full.WriteInto(written);
  EXPECT_EQ(written.Msns.GetMsn(1, 0), std::string(20, '5'));
}

TEST(MsnPageModel, TypingIntoThreeEmptyRowsTicksTheIncomingMarksAndTheThirdOutgoing) {
  MsnPageModel model;
  model.TextChanged(2, 0, "1");
  model.TextChanged(2, 1, "2");
  EXPECT_EQ(model.RowAt(2, 0), (Row{"1", true, false}));
  EXPECT_EQ(model.RowAt(2, 1), (Row{"2", true, false}));
  model.TextChanged(2, 2, "3");
  EXPECT_EQ(model.RowAt(2, 2), (Row{"3", true, true}));
  model.TextChanged(2, 2, "34");  // a second change with an outgoing mark adds none
  EXPECT_FALSE(model.RowAt(2, 0).outgoing);
}

TEST(MsnPageModel, AClickOnAnOutgoingBoxMovesTheMark) {
  CSettings settings;
  settings.Msns.SetMsn(0, 0, "10");
  settings.Msns.SetMsn(0, 1, "20");
  settings.Msns.SetMsn(0, 2, "30");
  MsnPageModel model;
  model.Show(settings);
  ClickOutgoing(model, 0, 2);
  EXPECT_FALSE(model.RowAt(0, 0).outgoing);
  EXPECT_TRUE(model.RowAt(0, 2).outgoing);
  EXPECT_TRUE(model.RowAt(0, 2).incoming);

  // The focus on the ticked box with all three incoming marks set takes the
  // row's incoming mark away; the following click ticks the box again.
  ClickOutgoing(model, 0, 2);
  EXPECT_EQ(model.RowAt(0, 2), (Row{"30", false, true}));
  CSettings written;
  model.WriteInto(written);
  EXPECT_EQ(written.Msns.GetMsn(0, 0), "30#");
  EXPECT_EQ(written.Msns.GetMsn(0, 1), "10");
  EXPECT_EQ(written.Msns.GetMsn(0, 2), "20");
}

TEST(MsnPageModel, AnIncomingBoxWithTwoOthersAndNoOutgoingMarkBringsTheOutgoingMark) {
  MsnPageModel model;
  model.TextChanged(3, 0, "1");
  model.TextChanged(3, 1, "2");
  // Row 2 has no text and no marks: reaching its incoming box with two
  // incoming marks and no outgoing one gives it the outgoing mark first.
  ClickIncoming(model, 3, 2);
  EXPECT_EQ(model.RowAt(3, 2), (Row{"", true, true}));
  // With an outgoing mark present the rule does nothing.
  model.SetIncoming(3, 1, false);
  model.IncomingActivated(3, 1);
  EXPECT_FALSE(model.RowAt(3, 1).outgoing);
  // Nor on a ticked box, or for a position outside the page.
  model.IncomingActivated(3, 0);
  EXPECT_FALSE(model.RowAt(3, 0).outgoing);
  MsnPageModel before = model;
  model.TextChanged(4, 0, "1");
  model.OutgoingActivated(0, 3);
  EXPECT_EQ(model, before);
}

}  // namespace
}  // namespace lumo
