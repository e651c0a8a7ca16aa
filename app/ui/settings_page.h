#pragma once

#include <QWidget>
#include <span>

#include "app/ui/dialog_template.h"

namespace lumo {

// One page of the settings dialog: a child window made from its template and
// the page operations the dialog calls. The dialog's buttons decide which
// operations it calls on which page; an operation a page does not need
// returns true without doing anything. Every operation returns true on
// success.
//
// Enter and Escape inside a page do nothing: only the dialog's own buttons
// end the dialog.
class CSettingsPage : public QWidget {
  Q_OBJECT

 public:
  // Every page template has this size in dialog units.
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 232;

  // font: the template's font (the dialog makes it smaller on small screens).
  CSettingsPage(int templateId, const QFont& font, QWidget* parent);

  // Factory settings of the page's group of the telephone system.
  virtual bool FactorySettings() { return true; }
  // The user switches to another tab; false keeps this page shown.
  virtual bool CanLeave() { return true; }
  // Load the page's group from the telephone system (not the live settings).
  virtual bool Load() { return true; }
  // OK of the dialog: the page into the live settings.
  virtual bool Apply() { return true; }
  // The page is about to be shown.
  virtual bool OnShow() { return true; }
  // Send the page's group to the telephone system.
  virtual bool Transmit() { return true; }

  // The template's size.
  QSize sizeHint() const override { return minimumSize(); }

  // A control of the page by its id.
  template <typename T = QWidget>
  T* Control(int id) const {
    return DialogTemplate::Find<T>(this, id);
  }

 protected:
  // Creates the template's controls and fixes the page's size.
  void CreateControls(std::span<const DialogTemplate::Control> controls);
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumo
