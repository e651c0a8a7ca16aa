#pragma once

#include "app/ui/settings_page.h"
#include "settings/configuration_view.h"
#include "settings/diversion_rows.h"

namespace lumo {

class ConfigTransfer;

// The tab "Desviar llamada" (template 408): per extension the diversion the
// telephone system makes itself over the second B channel, its destination
// and its type. The controls mirror DiversionRows.
class CDiversionPage : public CSettingsPage, public ConfigurationView {
  Q_OBJECT

 public:
  CDiversionPage(CSettings& settings, ConfigTransfer& transfer, const QFont& font, QWidget* parent);

  bool FactorySettings() override;
  bool Load() override;
  bool Apply() override;
  bool Transmit() override;

  // ConfigurationView: the second-B-channel group.
  void ShowConfiguration(const CSettings& settings) override;
  void WriteConfiguration(CSettings& settings) override;

  DiversionRows Rows() const;

 private:
  CSettings& settings_;
  ConfigTransfer& transfer_;
};

}  // namespace lumo
