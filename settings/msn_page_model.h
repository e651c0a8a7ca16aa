#pragma once

#include <array>
#include <string>

#include "settings/settings.h"

namespace lumo {

// The MSN page without widgets: for each extension three MSN rows (text,
// incoming mark, outgoing mark) and the seven features. The page's controls
// mirror the model: it passes every edit, focus change, double click and
// toggle on, then sets its controls from the model.
//
// A row with the outgoing mark supplies the extension's outgoing MSN (slot 0);
// its incoming mark says whether that MSN also rings. A row with only the
// incoming mark is an incoming-only MSN (slots 1 and 2). A row with neither
// mark is not stored.
class MsnPageModel {
 public:
  static constexpr int kExtensions = 4;
  static constexpr int kRows = 3;

  struct Row {
    std::string text;
    bool incoming = false;
    bool outgoing = false;
    bool operator==(const Row&) const = default;
  };

  enum Feature {
    kExternalLine,           // PreferedDialtones
    kCallWaitingSuppressed,  // CallWaitingTone
    kGroupCall,              // RingCircuit
    kClip,
    kClir,
    kColp,
    kColr,
    kFeatureCount
  };

  // Clears the page, then shows the extension group: row 0 the outgoing MSN
  // without its mark (outgoing ticked when not empty, incoming too unless it
  // is outgoing-only), rows 1 and 2 slots 1 and 2 (incoming ticked when not
  // empty). Features tick when non-zero.
  void Show(const CSettings& settings);
  // Writes the extension group: the features (1 ticked, 0 not), slot 0 from
  // the last row with the outgoing mark ("#" added when its incoming mark is
  // off), slots 1 and 2 from the rows with only the incoming mark, in order.
  // A third incoming-only row has no slot and is dropped. An outgoing-only MSN
  // of 20 characters has no room for the mark: it is stored whole, unmarked.
  void WriteInto(CSettings& settings) const;

  // The consistency rules, as the user triggers them (extension e, row k).
  // The text of an edit changed (also when the program set it): the row's
  // incoming mark is set; with three incoming and no outgoing marks, the
  // row's outgoing mark too.
  void TextChanged(int e, int k, const std::string& text);
  // An outgoing box received the focus or was double-clicked: every outgoing
  // mark of the extension is cleared, and when the box was ticked and all
  // three incoming marks are set, the row's incoming mark too. The click that
  // follows toggles the box as usual (SetOutgoing).
  void OutgoingActivated(int e, int k);
  // An incoming box received or lost the focus or was double-clicked: when it
  // is not ticked and two or more incoming but no outgoing marks are set, the
  // row's outgoing mark is set.
  void IncomingActivated(int e, int k);
  // The user toggled a box (the usual behaviour after the rules above).
  void SetIncoming(int e, int k, bool on);
  void SetOutgoing(int e, int k, bool on);

  const Row& RowAt(int e, int k) const { return rows_[e][k]; }
  bool FeatureOn(int e, Feature feature) const { return features_[e][feature]; }
  void SetFeature(int e, Feature feature, bool on) { features_[e][feature] = on; }

  bool operator==(const MsnPageModel&) const = default;

 private:
  int IncomingCount(int e) const;
  int OutgoingCount(int e) const;
  static bool Valid(int e, int k);

  std::array<std::array<Row, kRows>, kExtensions> rows_{};
  std::array<std::array<bool, kFeatureCount>, kExtensions> features_{};
};

}  // namespace lumo
