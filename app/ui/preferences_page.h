#pragma once

#include "app/ui/settings_page.h"
#include "records/monetary_format.h"

namespace lumo {

class CSettings;

// The tab "General" (template 406): the program's own preferences in the live
// settings: the Flags bits, the COM port, the price of a charge unit in the
// locale's monetary format, the local area code, the names of the people at
// the four extensions, and whether a link from another program (tel:,
// callto:) asks before it dials (`AskBeforeLinkDial`). It talks to no device; Apply copies the page
// into the live settings.
class CGeneralPage : public CSettingsPage {
  Q_OBJECT

 public:
  CGeneralPage(CSettings& settings, const MonetaryFormat& money, const QFont& font,
               QWidget* parent);

  bool Apply() override;

 private:
  void ShowSettings();
  void EnableCallerName();

  CSettings& settings_;
  MonetaryFormat money_;
};

}  // namespace lumo
