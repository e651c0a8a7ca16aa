/*
 * Shows and edits the numbers, call marks and features of each extension on a settings page.
 * Number texts and marks go into model_ as the user changes them, and the model's rules may alter
 * other marks, so ShowMarks copies the extension's rows back to the boxes afterwards. The feature
 * boxes are different: they are read only when WriteConfiguration runs. Control ids are computed
 * from extension and row, and the same arithmetic serves to create the controls and to find them
 * again.
 */
#include "app/ui/msn_page.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "app/ui/qt_text.h"
#include "settings/config_transfer.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;
using Feature = MsnPageModel::Feature;

constexpr int kTemplateId = 407;
constexpr int kFirstGroup = 1013;
constexpr StringId kGroupTexts[MsnPageModel::kExtensions] = {
    S::kExtensionTitle1, S::kExtensionTitle2, S::kExtensionTitle3, S::kExtensionTitle4};
constexpr int kFirstMsn = 1300;
constexpr int kFirstOutgoing = 1320;
constexpr int kFirstIncoming = 1340;
constexpr int kMsnLength = 20;

// The feature boxes: first id (+ extension), text and the model's feature.
struct FeatureBox {
  // The extension is added to it, so the first ids stand four apart: 1400 to 1403 for the first
  // feature, 1404 to 1407 for the next.
  int firstId;
  StringId text;
  Feature feature;
  int column;  // 0 or 1
  int line;    // 0..2
  bool hidden;
};
constexpr FeatureBox kFeatureBoxes[] = {
    {1400, S::kExternalLineBox, Feature::kExternalLine, 0, 0, false},
    {1404, S::kCallWaitingSuppressionBox, Feature::kCallWaitingSuppressed, 0, 1, false},
    {1408, S::kGroupCallBox, Feature::kGroupCall, 0, 2, false},
    {1412, S::kClipBox, Feature::kClip, 1, 0, false},
    {1416, S::kClirBox, Feature::kClir, 1, 1, false},
    {1420, S::kColpBox, Feature::kColp, 1, 2, true},
    {1424, S::kColrBox, Feature::kColr, 1, 2, true},
};

// Places in dialog units.
constexpr int kCaptionsTop = 2;
constexpr int kGroupTop = 18;
// Two units more than the group's height, which leaves a gap between groups: their tops are 18,
// 71, 124 and 177.
constexpr int kGroupPitch = 53;
constexpr int kGroupHeight = 51;
constexpr int kRowOffset = 10;
constexpr int kRowPitch = 13;
constexpr int kEditX = 12;
constexpr int kIncomingX = 112;
constexpr int kOutgoingX = 156;
constexpr int kFeatureX[2] = {186, 290};
constexpr int kFeatureWidth[2] = {98, 32};

int MsnId(int e, int k) {
  // Three ids are set aside per extension, so k must stay below 3: extension 2, row 1 gives 1300 +
  // 6 + 1 = 1307. The mark boxes use the same scheme from their own first ids.
  return kFirstMsn + 3 * e + k;
}

// Template 407, built per extension: the rows in tab order (edit, incoming,
// outgoing), then the features.
std::vector<C> Controls() {
  std::vector<C> controls = {
      {1428, Kind::kCentredLabel, kIncomingX - 18, kCaptionsTop, 46, 16, S::kIncomingCallHead},
      {1429, Kind::kCentredLabel, kOutgoingX - 18, kCaptionsTop, 46, 16, S::kOutgoingCallHead},
  };
  for (int e = 0; e < MsnPageModel::kExtensions; ++e) {
    const int top = kGroupTop + e * kGroupPitch;
    controls.push_back({kFirstGroup + e, Kind::kGroup, 4, top, 322, kGroupHeight, kGroupTexts[e]});
    for (int k = 0; k < MsnPageModel::kRows; ++k) {
      // Extension 1, row 2: top is 18 + 53 = 71 and y is 71 + 10 + 26 = 107.
      const int y = top + kRowOffset + k * kRowPitch;
      controls.push_back(
          {MsnId(e, k), Kind::kDigitsEdit, kEditX, y, 84, 12, kNoText, nullptr, kMsnLength});
      controls.push_back({kFirstIncoming + 3 * e + k, Kind::kCheck, kIncomingX, y + 1, 10, 10});
      controls.push_back({kFirstOutgoing + 3 * e + k, Kind::kCheck, kOutgoingX, y + 1, 10, 10});
    }
    for (const FeatureBox& box : kFeatureBoxes) {
      const int y = top + kRowOffset + box.line * kRowPitch + 1;
      controls.push_back({box.firstId + e, Kind::kCheckTextLeft, kFeatureX[box.column], y,
                          kFeatureWidth[box.column], 10, box.text, nullptr, 0,
                          box.hidden ? DialogTemplate::kHidden : DialogTemplate::kNone});
    }
  }
  return controls;
}

// The focus changes the rules follow: a mouse click's, not Tab's nor the
// window's activation.
bool RuleFocus(const QEvent* event) {
  // The type must be checked before the cast below, which is valid for focus events only.
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
  return static_cast<const QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
}

bool SpacePressed(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<const QKeyEvent*>(event);
  // Auto-repeat is left out so that a held space bar applies the rule once.
  return key->key() == Qt::Key_Space && !key->isAutoRepeat();
}

}  // namespace

CMsnPage::CMsnPage(CSettings& settings, ConfigTransfer& transfer, const QFont& font,
                   QWidget* parent)
    : CSettingsPage(kTemplateId, font, parent), settings_(settings), transfer_(transfer) {
  // The controls must exist before ConnectRows looks them up, and the configuration comes last,
  // when the handlers are already connected; showing_ keeps them from treating it as typing.
  CreateControls(Controls());
  ConnectRows();
  ShowConfiguration(settings_);
}

QCheckBox* CMsnPage::Mark(int extension, int row, bool outgoing) const {
  const int first = outgoing ? kFirstOutgoing : kFirstIncoming;
  return Control<QCheckBox>(first + 3 * extension + row);
}

void CMsnPage::ConnectRows() {
  for (int e = 0; e < MsnPageModel::kExtensions; ++e) {
    for (int k = 0; k < MsnPageModel::kRows; ++k) {
      connect(Control<QLineEdit>(MsnId(e, k)), &QLineEdit::textChanged, this,
              [this, e, k](const QString& text) {
                // setText in ShowConfiguration also emits textChanged; without this check, filling
                // the page would run the typing rules on the loaded rows and could change their
                // marks.
                if (showing_) return;
                model_.TextChanged(e, k, ToStd(text));
                ShowMarks(e);
              });
      for (bool outgoing : {false, true}) {
        QCheckBox* box = Mark(e, k, outgoing);
        box->installEventFilter(this);
        // Lets eventFilter get from the watched object back to its extension, row and direction.
        markBoxes_.insert(box, MarkBox{e, k, outgoing});
        // The toggle the user made, after the rules ran.
        connect(box, &QCheckBox::clicked, this, [this, e, k, outgoing](bool on) {
          if (outgoing) {
            model_.SetOutgoing(e, k, on);
          } else {
            model_.SetIncoming(e, k, on);
          }
          // The model may settle on other marks than the click asked for, so the boxes are set
          // from it again. setChecked does not emit clicked, so this does not call the handler
          // anew.
          ShowMarks(e);
        });
      }
    }
  }
}

// Runs before the box handles the event. The rule thus sets the marks first, and a toggle from the
// same click or key starts from that result and reaches the model through clicked.
bool CMsnPage::eventFilter(QObject* watched, QEvent* event) {
  auto found = markBoxes_.constFind(watched);
  if (found == markBoxes_.constEnd()) return CSettingsPage::eventFilter(watched, event);
  const MarkBox box = *found;
  const bool focus = RuleFocus(event);
  // An outgoing box follows its rule when it gets the focus, not when it loses it.
  const bool lostFocus = event->type() == QEvent::FocusOut;
  // An incoming box follows its rule both on gaining and on losing the focus by mouse. The second
  // press of a double click arrives as its own event type and brings no focus change, so it is
  // named here.
  if ((focus && !(box.outgoing && lostFocus)) || event->type() == QEvent::MouseButtonDblClick ||
      SpacePressed(event)) {
    Activated(box);
  }
  return CSettingsPage::eventFilter(watched, event);  // then the box behaves as usual
}

void CMsnPage::Activated(const MarkBox& box) {
  if (box.outgoing) {
    model_.OutgoingActivated(box.extension, box.row);
  } else {
    model_.IncomingActivated(box.extension, box.row);
  }
  ShowMarks(box.extension);
}

void CMsnPage::ShowMarks(int extension) {
  // Goes over all rows of the extension, since a change in one row may have altered the marks of
  // another.
  for (int k = 0; k < MsnPageModel::kRows; ++k) {
    const MsnPageModel::Row& row = model_.RowAt(extension, k);
    Mark(extension, k, false)->setChecked(row.incoming);
    Mark(extension, k, true)->setChecked(row.outgoing);
  }
}

void CMsnPage::ShowConfiguration(const CSettings& settings) {
  // The model is filled first, because the rows, marks and features shown below are read back from
  // it.
  model_.Show(settings);
  showing_ = true;
  for (int e = 0; e < MsnPageModel::kExtensions; ++e) {
    for (int k = 0; k < MsnPageModel::kRows; ++k) {
      Control<QLineEdit>(MsnId(e, k))->setText(FromStd(model_.RowAt(e, k).text));
    }
    ShowMarks(e);
    for (const FeatureBox& box : kFeatureBoxes) {
      Control<QCheckBox>(box.firstId + e)->setChecked(model_.FeatureOn(e, box.feature));
    }
  }
  // Cleared only after the last extension; from here on, changed text counts as the user's.
  showing_ = false;
}

void CMsnPage::WriteConfiguration(CSettings& settings) {
  for (int e = 0; e < MsnPageModel::kExtensions; ++e) {
    for (const FeatureBox& box : kFeatureBoxes) {
      // Texts and marks are in the model already; the feature boxes have no handler, so their
      // state is collected here before the model writes itself out.
      model_.SetFeature(e, box.feature, Control<QCheckBox>(box.firstId + e)->isChecked());
    }
  }
  model_.WriteInto(settings);
}

bool CMsnPage::FactorySettings() {
  // Passes the page itself, as Load and Transmit do, and hands the transfer's result back
  // unchanged.
  return transfer_.FactoryExtensions(*this);
}

bool CMsnPage::Load() {
  return transfer_.LoadExtensions(*this);
}

bool CMsnPage::Apply() {
  // Writes into the settings object given to the constructor, the same one the page was first
  // filled from.
  WriteConfiguration(settings_);
  return true;
}

bool CMsnPage::Transmit() {
  return transfer_.TransmitExtensions(*this);
}

}  // namespace lumo
