/*
 * Builds a small fixed-size dialog with a prompt, one edit and two buttons from a table of
 * controls, and hands out the text typed. The caller runs it and reads SearchText after it was
 * accepted.
 */
#include "app/ui/address_search_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/ui/dialog_template.h"
#include "app/ui/dialog_units.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;

// The ids tie the table to the lookups in the constructor, so both must use the same ones.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// clang-format off
const C kControls[] = {
    {1721, Kind::kWrappedLabel, 7, 7, 196, 18, S::kAddressSearchPrompt},
    {AddressSearchDialog::kText, Kind::kEdit, 7, 28, 196, 12},
    {kOk, Kind::kPushButton, 87, 48, 56, 14, S::kCaptionOk},
    {kCancel, Kind::kPushButton, 147, 48, 56, 14, S::kCaptionCancel},
};
// clang-format on

}  // namespace

AddressSearchDialog::AddressSearchDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kAddressSearchTitle));
  const DialogUnits du(font());
  setFixedSize(du.Size(210, 69));
  DialogTemplate::Create(this, kControls, du);
  auto* ok = DialogTemplate::Find<QPushButton>(this, kOk);
  // Enter in the edit then presses OK.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(DialogTemplate::Find<QPushButton>(this, kCancel), &QPushButton::clicked, this,
          &QDialog::reject);
  // Set last, as the edit exists only after Create.
  DialogTemplate::Find(this, kText)->setFocus();
}

// Passed on as typed, without trimming, so it can be empty. The edit lives as long as the dialog,
// so this also works after closing.
QString AddressSearchDialog::SearchText() const {
  return DialogTemplate::Find<QLineEdit>(this, kText)->text();
}

}  // namespace lumo
