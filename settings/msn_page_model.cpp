/*
 * Holds the rows and features of the MSN page and keeps the incoming and outgoing marks consistent
 * while the user works. Show fills the model from the settings and WriteInto stores it back. In
 * between, TextChanged and the two Activated rules adjust marks, and SetIncoming and SetOutgoing
 * apply the plain toggle after them. The marks, not the row positions, decide the slot of a text,
 * so a text can appear in another row at the next Show.
 */
#include "settings/msn_page_model.h"

namespace lumo {

namespace {

// The per-extension feature fields in the order of MsnPageModel::Feature.
using FeatureField = std::array<std::uint32_t, 4> CSettings::*;
// Show and WriteInto index this table and features_ with the same number, so the order must match
// the enum. A missing entry would be a null member pointer.
constexpr FeatureField kFeatureFields[MsnPageModel::kFeatureCount] = {
    &CSettings::PreferedDialtones,
    &CSettings::CallWaitingTone,
    &CSettings::RingCircuit,
    &CSettings::CLIP,
    &CSettings::CLIR,
    &CSettings::COLP,
    &CSettings::COLR,
};

}  // namespace

bool MsnPageModel::Valid(int e, int k) {
  return e >= 0 && e < kExtensions && k >= 0 && k < kRows;
}

int MsnPageModel::IncomingCount(int e) const {
  int count = 0;
  for (const Row& row : rows_[e]) count += row.incoming;
  return count;
}

int MsnPageModel::OutgoingCount(int e) const {
  int count = 0;
  for (const Row& row : rows_[e]) count += row.outgoing;
  return count;
}

void MsnPageModel::Show(const CSettings& settings) {
  *this = MsnPageModel{};
  for (int e = 0; e < kExtensions; ++e) {
    for (int f = 0; f < kFeatureCount; ++f) features_[e][f] = (settings.*kFeatureFields[f])[e] != 0;
    Row& first = rows_[e][0];
    first.text = settings.Msns.GetOutgoingMsn(e);
    first.outgoing = !first.text.empty();
    // The text has already lost its "#", so the mark has to be asked for separately.
    first.incoming = !first.text.empty() && !settings.Msns.IsOutgoingOnly(e);
    for (int k = 1; k < kRows; ++k) {
      rows_[e][k].text = settings.Msns.GetMsn(e, k);
      rows_[e][k].incoming = !rows_[e][k].text.empty();
    }
  }
}

void MsnPageModel::WriteInto(CSettings& settings) const {
  // Rows without marks write nothing below, so without this their old MSNs would stay in the
  // slots.
  settings.Msns.ClearAll();
  for (int e = 0; e < kExtensions; ++e) {
    for (int f = 0; f < kFeatureCount; ++f) (settings.*kFeatureFields[f])[e] = features_[e][f];
    int nextIncoming = 1;
    for (const Row& row : rows_[e]) {
      if (row.outgoing) {
        // The text goes in before the mark, because the mark is appended to what the slot holds.
        settings.Msns.SetMsn(e, 0, row.text);
        if (!row.incoming) settings.Msns.SetOutgoingOnly(e, true);
      } else if (row.incoming) {
        // With rows marked incoming, outgoing, incoming, row 0 goes to slot 1, row 1 to slot 0 and
        // row 2 to slot 2.
        if (nextIncoming < kRows) settings.Msns.SetMsn(e, nextIncoming, row.text);
        ++nextIncoming;
      }
    }
  }
}

void MsnPageModel::TextChanged(int e, int k, const std::string& text) {
  if (!Valid(e, k)) return;
  Row& row = rows_[e][k];
  row.text = text;
  row.incoming = true;
  // Counted after this row's own mark is set, so this edit can be the one that completes the
  // three.
  if (IncomingCount(e) == kRows && OutgoingCount(e) == 0) row.outgoing = true;
}

void MsnPageModel::OutgoingActivated(int e, int k) {
  if (!Valid(e, k)) return;
  // Read before the loop below clears the mark.
  const bool wasTicked = rows_[e][k].outgoing;
  for (Row& row : rows_[e]) row.outgoing = false;
  if (wasTicked && IncomingCount(e) == kRows) rows_[e][k].incoming = false;
}

void MsnPageModel::IncomingActivated(int e, int k) {
  if (!Valid(e, k)) return;
  // This row is not ticked, so a count of 2 means both other rows are. Ticking it as well would
  // make three incoming-only rows for two slots, hence the outgoing mark.
  if (!rows_[e][k].incoming && IncomingCount(e) >= 2 && OutgoingCount(e) == 0) {
    rows_[e][k].outgoing = true;
  }
}

void MsnPageModel::SetIncoming(int e, int k, bool on) {
  if (Valid(e, k)) rows_[e][k].incoming = on;
}

void MsnPageModel::SetOutgoing(int e, int k, bool on) {
  if (Valid(e, k)) rows_[e][k].outgoing = on;
}

}  // namespace lumo
