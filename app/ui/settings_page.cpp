/*
 * Gives the settings pages their shared base: controls made from a template, a fixed size, and
 * Enter and Escape kept from the dialog.
 */
#include "app/ui/settings_page.h"

#include <QKeyEvent>

#include "app/ui/dialog_units.h"

namespace lumo {

CSettingsPage::CSettingsPage(int templateId, const QFont& font, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(templateId));
  setFont(font);
}

void CSettingsPage::CreateControls(std::span<const DialogTemplate::Control> controls) {
  const DialogUnits du(font());
  DialogTemplate::Create(this, controls, du);
  // Also sets the minimum size, which sizeHint returns to the tab control.
  setFixedSize(du.Size(kWidth, kHeight));
}

void CSettingsPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();  // the dialog does not see them
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace lumo
