#pragma once

#include <deque>

#include "app/ui/settings_page.h"
#include "settings/exchange_diversion_rows.h"
#include "settings/exchange_diversion_view.h"

namespace lumo {

class ConfigTransfer;

// The tab "Asignar llamada" (template 409): up to ten diversions the ISDN
// exchange makes for an MSN (or one for all MSNs): the MSN, its destination
// and the type. The controls mirror ExchangeDiversionRows. After a load the
// telephone system reports the exchange's diversions one by one, on the
// indication thread: each report is handed to the user interface thread and
// merged into the rows there.
class CExtDiversionPage : public CSettingsPage, public ExchangeDiversionView {
  Q_OBJECT

 public:
  CExtDiversionPage(CSettings& settings, ConfigTransfer& transfer, const QFont& font,
                    QWidget* parent);
  // No report reaches the page once it is being destroyed.
  ~CExtDiversionPage() override;

  bool FactorySettings() override;
  bool Load() override;
  bool Apply() override;
  bool Transmit() override;

  // ExchangeDiversionView.
  int WriteEntries(CSettings& settings) override;
  void ClearRows() override;
  void PostDiversionReport(const ExchangeDiversionEntry& report) override;

  // The exchange group of a configuration (the live settings, a snapshot).
  void ShowConfiguration(const CSettings& settings);
  ExchangeDiversionRows Rows() const;

 signals:
  // A report was merged into the rows.
  void ReportMerged();

 private:
  void ShowRows(const ExchangeDiversionRows& rows);
  void TakeReports();

  CSettings& settings_;
  ConfigTransfer& transfer_;
  // Reports handed over and not merged yet, in their order: while the user
  // interface thread is busy inside a transfer (its waits repaint the
  // windows) they wait, so that the rows a load clears after its command
  // do not lose the reports that came meanwhile.
  std::deque<ExchangeDiversionEntry> pendingReports_;
  bool retryDue_ = false;
};

}  // namespace lumo
